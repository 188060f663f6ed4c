#!/usr/bin/env python3
"""A broken or hostile IPP printer for the tests (Python 3, standard library only).

Listens on 127.0.0.1 at a port of the kernel's choosing, writes that port to the port
file once it accepts connections, and answers every IPP request as the case file (JSON)
says: the printer's attributes (any tag, any value, however wrong), the job's states in
turn, and how each operation is answered (in time, trickled, endless, as HTML, never).

  hostile_printer.py CASE.json PORTFILE SPOOLDIR

The case file:
  {"printer": [[TAG, NAME, VALUE, ...], ...],      printer attributes, values by tag
   "jobStates": [3, 5, 9],                          Get-Job-Attributes answers in turn
   "jobMessage": "text", "jobReasons": ["..."],
   "answers": {"Get-Printer-Attributes": MODE, "Print-Job": MODE, ...}}
MODE is one of: normal, slow-headers, slow-body, endless-chunked, silent, html,
close, error (server-error-internal). Values by tag: integer/enum: int;
rangeOfInteger: [lo, hi]; resolution: [x, y, units]; boolean: bool; collection:
[[TAG, NAME, VALUE...], ...] members; every other tag: a string.
Every document a Print-Job brings is kept in SPOOLDIR as job-N.bin.
"""
import json
import os
import socket
import socketserver
import struct
import sys
import threading
import time

TAGS = {
    "integer": 0x21, "boolean": 0x22, "enum": 0x23, "octetString": 0x30, "dateTime": 0x31,
    "resolution": 0x32, "rangeOfInteger": 0x33, "collection": 0x34, "text": 0x41, "name": 0x42,
    "keyword": 0x44, "uri": 0x45, "charset": 0x47, "naturalLanguage": 0x48, "mimeMediaType": 0x49,
}
OPERATIONS = {0x0002: "Print-Job", 0x0004: "Validate-Job", 0x0008: "Cancel-Job",
              0x0009: "Get-Job-Attributes", 0x000A: "Get-Jobs", 0x000B: "Get-Printer-Attributes"}
TRICKLE = 0.05  # seconds between the bytes of a trickled answer


def encode_value(tag, value):
    if tag in ("integer", "enum"):
        return struct.pack(">i", int(value))
    if tag == "boolean":
        return b"\x01" if value else b"\x00"
    if tag == "rangeOfInteger":
        return struct.pack(">ii", int(value[0]), int(value[1]))
    if tag == "resolution":
        return struct.pack(">iib", int(value[0]), int(value[1]), int(value[2]))
    return str(value).encode("utf-8")


def encode_attribute(tag, name, values):
    out = bytearray()
    for i, value in enumerate(values):
        label = name.encode() if i == 0 else b""
        if tag == "collection":
            out += struct.pack(">BH", 0x34, len(label)) + label + struct.pack(">H", 0)
            for member in value:
                mtag, mname, mvalues = member[0], member[1], member[2:]
                out += struct.pack(">BHH", 0x4A, 0, len(mname)) + mname.encode()
                out += encode_attribute(mtag, "", mvalues)[0:]  # member values, unnamed
            out += struct.pack(">BHH", 0x37, 0, 0)
        else:
            data = encode_value(tag, value)
            out += struct.pack(">BH", TAGS[tag], len(label)) + label + struct.pack(">H", len(data)) + data
    return bytes(out)


def encode_response(status, request_id, groups):
    out = bytearray(struct.pack(">BBHI", 2, 0, status, request_id))
    for group_tag, attributes in groups:
        out += bytes([group_tag])
        for attribute in attributes:
            out += encode_attribute(attribute[0], attribute[1], attribute[2:])
    out += b"\x03"
    return bytes(out)


def parse_request(body):
    """The operation, request id, the attributes' integer values (job-id) and where the
    document starts."""
    if len(body) < 9:
        return None, 0, {}, len(body)
    _, _, operation, request_id = struct.unpack(">BBHI", body[:8])
    at = 8
    integers = {}
    name = ""
    while at < len(body):
        tag = body[at]
        at += 1
        if tag == 0x03:
            break
        if tag < 0x10:
            continue
        if at + 2 > len(body):
            break
        (nlen,) = struct.unpack(">H", body[at:at + 2])
        at += 2
        if nlen:
            name = body[at:at + nlen].decode("utf-8", "replace")
        at += nlen
        (vlen,) = struct.unpack(">H", body[at:at + 2])
        at += 2
        value = body[at:at + vlen]
        at += vlen
        if tag in (0x21, 0x23) and vlen == 4:
            integers[name] = struct.unpack(">i", value)[0]
    return operation, request_id, integers, at


class Printer:
    def __init__(self, case, spool):
        self.case = case
        self.spool = spool
        self.lock = threading.Lock()
        self.job_queries = 0
        self.jobs = 0

    def answer(self, operation, request_id, integers, document):
        op = OPERATIONS.get(operation, "")
        case = self.case
        ok = [[0x01, [["charset", "attributes-charset", "utf-8"],
                      ["naturalLanguage", "attributes-natural-language", "en"]]]]
        if op == "Get-Printer-Attributes":
            return encode_response(0, request_id, ok + [[0x04, case.get("printer", [])]])
        if op == "Print-Job" or op == "Validate-Job":
            with self.lock:
                self.jobs += 1
                number = self.jobs
            if op == "Print-Job":
                with open("%s/job-%d.bin" % (self.spool, number), "wb") as f:
                    f.write(document)
            job = [["integer", "job-id", number], ["uri", "job-uri", "ipp://127.0.0.1/jobs/%d" % number],
                   ["enum", "job-state", 3], ["keyword", "job-state-reasons", "none"]]
            return encode_response(0, request_id, ok + [[0x02, job]])
        if op == "Get-Job-Attributes":
            states = case.get("jobStates", [9])
            with self.lock:
                state = states[min(self.job_queries, len(states) - 1)]
                self.job_queries += 1
            job = [["enum", "job-state", state]]
            if case.get("jobMessage"):
                job.append(["text", "job-state-message", case["jobMessage"]])
            job.append(["keyword", "job-state-reasons"] + case.get("jobReasons", ["none"]))
            return encode_response(0, request_id, ok + [[0x02, job]])
        if op == "Cancel-Job":
            return encode_response(0, request_id, ok)
        return encode_response(0x0501, request_id, ok)  # operation-not-supported


class Handler(socketserver.StreamRequestHandler):
    def read_request(self):
        """One HTTP request: its headers and body; None when the client has gone."""
        line = self.rfile.readline()
        if not line:
            return None
        headers = {}
        while True:
            header = self.rfile.readline()
            if not header or header in (b"\r\n", b"\n"):
                break
            key, _, value = header.decode("latin-1").partition(":")
            headers[key.strip().lower()] = value.strip()
        if headers.get("expect", "").lower() == "100-continue":
            self.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
            self.wfile.flush()
        body = bytearray()
        if headers.get("transfer-encoding", "").lower() == "chunked":
            while True:
                size_line = self.rfile.readline()
                if not size_line:
                    return None
                size = int(size_line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline()
                    break
                body += self.rfile.read(size)
                self.rfile.readline()
        else:
            body += self.rfile.read(int(headers.get("content-length", "0")))
        return bytes(body)

    def trickle(self, data):
        for i in range(len(data)):
            self.wfile.write(data[i:i + 1])
            self.wfile.flush()
            time.sleep(TRICKLE)

    def handle(self):
        printer = self.server.printer
        try:
            while True:
                body = self.read_request()
                if body is None:
                    return
                operation, request_id, integers, end = parse_request(body)
                # The document follows the IPP message in a Print-Job.
                document = body[end:] if operation == 0x0002 else b""
                mode = printer.case.get("answers", {}).get(OPERATIONS.get(operation, ""), "normal")
                answer = printer.answer(operation, request_id, integers, document)
                if mode == "error":
                    answer = encode_response(0x0500, request_id, [])
                head = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: %d\r\n\r\n" % len(answer)
                if mode == "normal" or mode == "error":
                    self.wfile.write(head.encode() + answer)
                    self.wfile.flush()
                elif mode == "slow-headers":
                    self.trickle(("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n" + "X-Slow: " +
                                  "z" * 100000).encode())
                elif mode == "slow-body":
                    self.wfile.write(head.encode())
                    self.wfile.flush()
                    self.trickle(answer[:8] + b"\x04" + b"\x44\x00\x01x\x00\x01y" * 100000)
                elif mode == "endless-chunked":
                    self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                                     b"Transfer-Encoding: chunked\r\n\r\n")
                    start = answer[:8] + b"\x04"
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(start), start))
                    attribute = encode_attribute("keyword", "printer-more-info-x", ["y" * 200])
                    while True:
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(attribute), attribute))
                        self.wfile.flush()
                        time.sleep(0.001)
                elif mode == "silent":
                    while self.rfile.read(1):
                        pass
                    return
                elif mode == "html":
                    page = b"<html><body><h1>Welcome to the printer</h1></body></html>"
                    self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n%s"
                                     % (len(page), page))
                    self.wfile.flush()
                elif mode == "close":
                    return
        except (BrokenPipeError, ConnectionResetError, socket.timeout, OSError):
            return


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    case_path, port_path, spool = sys.argv[1:4]
    with open(case_path) as f:
        case = json.load(f)
    server = Server(("127.0.0.1", 0), Handler)
    server.printer = Printer(case, spool)
    with open(port_path + ".new", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_path + ".new", port_path)
    server.serve_forever()


if __name__ == "__main__":
    main()
