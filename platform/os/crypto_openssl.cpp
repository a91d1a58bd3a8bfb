#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <string>

#include "platform/os/crypto.h"

namespace platform::os::crypto {
namespace {

const char* name_of(HashKind kind) {
  switch (kind) {
    case HashKind::Md5: return "MD5";
    case HashKind::Sha1: return "SHA1";
    case HashKind::Sha256: return "SHA256";
    case HashKind::Sha384: return "SHA384";
    case HashKind::Sha512: return "SHA512";
  }
  return "SHA256";
}

}  // namespace

std::size_t hash_size(HashKind kind) {
  switch (kind) {
    case HashKind::Md5: return 16;
    case HashKind::Sha1: return 20;
    case HashKind::Sha256: return 32;
    case HashKind::Sha384: return 48;
    case HashKind::Sha512: return 64;
  }
  return 0;
}

// One fetched digest and one context for every round: the password
// stretching runs this loop 100000 times.
struct Hasher::State {
  EVP_MD* md = nullptr;
  EVP_MD_CTX* ctx = nullptr;
  std::size_t size = 0;
  bool started = false;
  ~State() {
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
  }
};

Hasher::Hasher(HashKind kind) : state_(std::make_unique<State>()) {
  state_->md = EVP_MD_fetch(nullptr, name_of(kind), nullptr);
  state_->ctx = EVP_MD_CTX_new();
  state_->size = hash_size(kind);
}
Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

Hasher::operator bool() const { return state_ && state_->md && state_->ctx; }
std::size_t Hasher::size() const { return state_->size; }

bool Hasher::begin() {
  // After the first round the context keeps its digest: no fetch again.
  const EVP_MD* md = state_->started ? nullptr : state_->md;
  state_->started = true;
  return EVP_DigestInit_ex2(state_->ctx, md, nullptr) == 1;
}

bool Hasher::update(const void* data, std::size_t size) { return EVP_DigestUpdate(state_->ctx, data, size) == 1; }

bool Hasher::finish(unsigned char* out) {
  unsigned int len = 0;
  return EVP_DigestFinal_ex(state_->ctx, out, &len) == 1 && len == state_->size;
}

bool hmac(HashKind kind, std::string_view key, std::string_view data, unsigned char* out) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name_of(kind), nullptr);
  if (!md) return false;
  unsigned int len = 0;
  bool ok = HMAC(md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
                 data.size(), out, &len) != nullptr &&
            len == hash_size(kind);
  EVP_MD_free(md);
  return ok;
}

bool aes(Direction direction, CipherMode mode, const unsigned char* key, std::size_t key_size, const unsigned char* iv,
         const unsigned char* data, std::size_t size, unsigned char* out) {
  if (size % 16) return false;
  std::string name = "AES-" + std::to_string(key_size * 8) + (mode == CipherMode::Cbc ? "-CBC" : "-ECB");
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  bool ok = cipher && ctx;
  const unsigned char* v = mode == CipherMode::Ecb ? nullptr : iv;
  int n1 = 0, n2 = 0;
  ok = ok && EVP_CipherInit_ex2(ctx, cipher, key, v, direction == Direction::Encrypt ? 1 : 0, nullptr) == 1;
  if (ok) EVP_CIPHER_CTX_set_padding(ctx, 0);
  ok = ok && EVP_CipherUpdate(ctx, out, &n1, data, static_cast<int>(size)) == 1 &&
       EVP_CipherFinal_ex(ctx, out + n1, &n2) == 1 && static_cast<std::size_t>(n1 + n2) == size;
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  return ok;
}

bool random_bytes(unsigned char* out, std::size_t size) { return RAND_bytes(out, static_cast<int>(size)) == 1; }

void wipe(void* p, std::size_t size) { OPENSSL_cleanse(p, size); }

}  // namespace platform::os::crypto
