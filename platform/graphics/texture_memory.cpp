#include "platform/graphics/texture_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace qp::graphics {
namespace {

struct Block {
  void* data = nullptr;
  size_t bytes = 0;
};

class Pool {
 public:
  // A block of the size; null when memory runs out. A recycled block is as its last
  // texture left it (recycled true), a new one is cleared to 0.
  void* Take(size_t bytes, bool& recycled) {
    recycled = false;
    {
      std::lock_guard guard(lock_);
      for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        if (it->bytes != bytes) continue;
        void* data = it->data;
        held_ -= bytes;
        blocks_.erase(it);
        recycled = true;
        return data;
      }
    }
    // calloc leaves freshly mapped memory as the kernel's zero pages.
    return std::calloc(1, bytes);
  }

  // Keeps the block for a later texture of its size, making room by freeing the
  // longest-kept blocks; a block larger than the whole pool is freed at once.
  void Give(void* data, size_t bytes) {
    std::deque<Block> dropped;
    {
      std::lock_guard guard(lock_);
      if (bytes <= kTexturePoolBytes) {
        while (!blocks_.empty() && (blocks_.size() >= kTexturePoolBlocks || held_ + bytes > kTexturePoolBytes)) {
          held_ -= blocks_.front().bytes;
          dropped.push_back(blocks_.front());
          blocks_.pop_front();
        }
        blocks_.push_back({data, bytes});
        held_ += bytes;
        data = nullptr;
      }
    }
    std::free(data);
    for (const Block& block : dropped) std::free(block.data);
  }

  size_t Count() {
    std::lock_guard guard(lock_);
    return blocks_.size();
  }

 private:
  std::mutex lock_;
  std::deque<Block> blocks_;  // oldest first
  size_t held_ = 0;
};

// Never destroyed: a texture may be released while the process exits.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

const cairo_user_data_key_t kBlockKey{};

struct Held {
  void* data;
  size_t bytes;
  std::mutex lock;
  bool pending;                        // every pixel is to be fill, not written yet
  uint32_t fill;                       // (recycled memory: 0)
  std::weak_ptr<TextureCapture> lent;  // a capture that shares data
};

Held* HeldOf(cairo_surface_t* surface) {
  return surface ? static_cast<Held*>(cairo_surface_get_user_data(surface, &kBlockKey)) : nullptr;
}

}  // namespace

void FillWords(void* data, size_t count, uint32_t word) {
  if (word == 0 || word == 0xFFFFFFFFu) return void(std::memset(data, int(word & 0xFF), count * 4));
  auto* words = static_cast<uint32_t*>(data);
  std::fill(words, words + count, word);
}

struct CaptureAccess {
  // Before the texture's pixels change: a capture sharing them gets a copy of its own.
  // Called with held's lock taken.
  static void Detach(Held& held) {
    std::shared_ptr<TextureCapture> capture = held.lent.lock();
    held.lent.reset();
    if (!capture) return;
    std::lock_guard guard(capture->lock_);
    bool recycled = false;
    void* copy = ThePool().Take(held.bytes, recycled);
    if (copy) std::memcpy(copy, held.data, held.bytes);
    capture->data_ = copy;  // null: the capture reads as empty
    capture->owned_ = true;
  }

  // The texture is destroyed: a capture sharing its memory takes it over. False when
  // none does. Called with held's lock taken.
  static bool HandOver(Held& held) {
    std::shared_ptr<TextureCapture> capture = held.lent.lock();
    if (!capture) return false;
    std::lock_guard guard(capture->lock_);
    capture->owned_ = true;
    return true;
  }
};

TextureCapture::~TextureCapture() {
  if (owned_ && data_) ThePool().Give(data_, bytes_);
}

void TextureCapture::CopyTo(std::vector<uint8_t>& bgra) const {
  std::lock_guard guard(lock_);
  if (!data_) return bgra.clear();
  const size_t row = size_t(width_) * 4;
  bgra.resize(row * size_t(height_));
  const auto* from = static_cast<const uint8_t*>(data_);
  for (int y = 0; y < height_; ++y) std::memcpy(bgra.data() + size_t(y) * row, from + size_t(y) * size_t(stride_), row);
}

cairo_surface_t* NewTexturePixels(int width, int height) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  if (width <= 0 || height <= 0 || stride <= 0) return cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);
  const size_t bytes = size_t(stride) * size_t(height);
  bool recycled = false;
  void* data = ThePool().Take(bytes, recycled);
  auto* held = data ? new (std::nothrow) Held{data, bytes, {}, recycled, 0, {}} : nullptr;
  if (!held) {
    std::free(data);
    return cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);  // an error surface
  }
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), CAIRO_FORMAT_ARGB32, width, height, stride);
  auto release = [](void* p) {
    auto* block = static_cast<Held*>(p);
    bool handedOver;
    {
      std::lock_guard guard(block->lock);
      handedOver = CaptureAccess::HandOver(*block);
    }
    if (!handedOver) ThePool().Give(block->data, block->bytes);
    delete block;
  };
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kBlockKey, held, release) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    release(held);
    return cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);
  }
  return surface;
}

namespace {

// Ready or Discard with held's lock taken.
void Prepare(Held& held, bool write) {
  CaptureAccess::Detach(held);
  if (held.pending && write) FillWords(held.data, held.bytes / 4, held.fill);
  held.pending = false;
}

}  // namespace

void ReadyTexturePixels(cairo_surface_t* surface) {
  if (Held* held = HeldOf(surface)) {
    std::lock_guard guard(held->lock);
    Prepare(*held, true);
  }
}

void DiscardTexturePixels(cairo_surface_t* surface) {
  if (Held* held = HeldOf(surface)) {
    std::lock_guard guard(held->lock);
    Prepare(*held, false);
  }
}

bool DeferTextureFill(cairo_surface_t* surface, uint32_t word) {
  Held* held = HeldOf(surface);
  if (!held) return false;
  std::lock_guard guard(held->lock);
  Prepare(*held, false);
  held->pending = true;
  held->fill = word;
  return true;
}

bool TakeTextureFill(cairo_surface_t* surface, uint32_t& word) {
  Held* held = HeldOf(surface);
  if (!held) return false;
  std::lock_guard guard(held->lock);
  const bool pending = held->pending;
  word = held->fill;
  Prepare(*held, false);
  return pending;
}

std::shared_ptr<const TextureCapture> CaptureTexturePixels(cairo_surface_t* surface) {
  Held* held = HeldOf(surface);
  if (!held) return nullptr;
  std::lock_guard guard(held->lock);
  Prepare(*held, true);  // an earlier capture of the texture keeps what it has
  auto capture = std::shared_ptr<TextureCapture>(
      new (std::nothrow) TextureCapture(held->data, held->bytes, cairo_image_surface_get_width(surface),
                                        cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)));
  if (capture) held->lent = capture;
  return capture;
}

size_t PooledTextureBlocks() { return ThePool().Count(); }

}  // namespace qp::graphics
