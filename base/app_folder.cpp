#include "base/app_folder.h"

#include <string>

#include "base/wide_text.h"

AppFolder FindAppFolder() {
  AppFolder folder;
  const DWORD length =
      GetEnvironmentVariableW(AsWcstr(u"LOCALAPPDATA"), AsWcstr(folder.path), kLocalAppDataBuffer);
  if (length == 0 || length > kLocalAppDataBuffer - 1) return folder;
  constexpr char16_t kName[] = u"\\quorbelPDF";
  constexpr size_t kNameLength = sizeof(kName) / sizeof(char16_t) - 1;
  std::char_traits<char16_t>::copy(folder.path + length, kName, kNameLength + 1);
  folder.length = length + kNameLength;
  return folder;
}
