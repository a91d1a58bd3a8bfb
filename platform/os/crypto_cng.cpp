// The primitives over Windows CNG (bcrypt.dll).  Algorithm providers are
// opened once per process and kept: opening one is the slow part.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <vector>

#include "platform/os/crypto.h"

namespace platform::os::crypto {
namespace {

bool ok(NTSTATUS status) { return status >= 0; }

const wchar_t* algorithm_of(HashKind kind) {
  switch (kind) {
    case HashKind::Md5: return BCRYPT_MD5_ALGORITHM;
    case HashKind::Sha1: return BCRYPT_SHA1_ALGORITHM;
    case HashKind::Sha256: return BCRYPT_SHA256_ALGORITHM;
    case HashKind::Sha384: return BCRYPT_SHA384_ALGORITHM;
    case HashKind::Sha512: return BCRYPT_SHA512_ALGORITHM;
  }
  return BCRYPT_SHA256_ALGORITHM;
}

constexpr int kHashKinds = 5;

// index: the hash kind, + kHashKinds for its HMAC flavour.
BCRYPT_ALG_HANDLE hash_provider(HashKind kind, bool for_hmac) {
  static BCRYPT_ALG_HANDLE providers[2 * kHashKinds] = {};
  static std::once_flag once[2 * kHashKinds];
  const int i = static_cast<int>(kind) + (for_hmac ? kHashKinds : 0);
  std::call_once(once[i], [&] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (ok(BCryptOpenAlgorithmProvider(&h, algorithm_of(kind), nullptr, for_hmac ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0))) {
      providers[i] = h;
    }
  });
  return providers[i];
}

BCRYPT_ALG_HANDLE aes_provider(CipherMode mode) {
  static BCRYPT_ALG_HANDLE providers[2] = {};
  static std::once_flag once[2];
  const int i = mode == CipherMode::Cbc ? 0 : 1;
  std::call_once(once[i], [&] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (!ok(BCryptOpenAlgorithmProvider(&h, BCRYPT_AES_ALGORITHM, nullptr, 0))) return;
    const wchar_t* chaining = mode == CipherMode::Cbc ? BCRYPT_CHAIN_MODE_CBC : BCRYPT_CHAIN_MODE_ECB;
    if (!ok(BCryptSetProperty(h, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(chaining)),
                              static_cast<ULONG>((wcslen(chaining) + 1) * sizeof(wchar_t)), 0))) {
      BCryptCloseAlgorithmProvider(h, 0);
      return;
    }
    providers[i] = h;
  });
  return providers[i];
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

// A reusable hash object: one finish leaves it ready for the next round.
struct Hasher::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<UCHAR> object;
  std::size_t size = 0;
  ~State() {
    if (hash) BCryptDestroyHash(hash);
  }
};

Hasher::Hasher(HashKind kind) : state_(std::make_unique<State>()) {
  state_->size = hash_size(kind);
  BCRYPT_ALG_HANDLE alg = hash_provider(kind, false);
  if (!alg) return;
  DWORD object_size = 0, got = 0;
  if (!ok(BCryptGetProperty(alg, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&object_size), sizeof object_size,
                            &got, 0))) {
    return;
  }
  state_->object.resize(object_size);
  BCRYPT_HASH_HANDLE h = nullptr;
  if (ok(BCryptCreateHash(alg, &h, state_->object.data(), object_size, nullptr, 0, BCRYPT_HASH_REUSABLE_FLAG))) {
    state_->hash = h;
  }
}
Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

Hasher::operator bool() const { return state_ && state_->hash; }
std::size_t Hasher::size() const { return state_->size; }

// A reusable object starts afresh after each finish; begin has nothing to do.
bool Hasher::begin() { return state_->hash != nullptr; }

bool Hasher::update(const void* data, std::size_t size) {
  return ok(BCryptHashData(state_->hash, static_cast<PUCHAR>(const_cast<void*>(data)), static_cast<ULONG>(size), 0));
}

bool Hasher::finish(unsigned char* out) {
  return ok(BCryptFinishHash(state_->hash, out, static_cast<ULONG>(state_->size), 0));
}

bool hmac(HashKind kind, std::string_view key, std::string_view data, unsigned char* out) {
  BCRYPT_ALG_HANDLE alg = hash_provider(kind, true);
  if (!alg) return false;
  BCRYPT_HASH_HANDLE h = nullptr;
  if (!ok(BCryptCreateHash(alg, &h, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())),
                           static_cast<ULONG>(key.size()), 0))) {
    return false;
  }
  bool done = ok(BCryptHashData(h, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                                static_cast<ULONG>(data.size()), 0)) &&
              ok(BCryptFinishHash(h, out, static_cast<ULONG>(hash_size(kind)), 0));
  BCryptDestroyHash(h);
  return done;
}

bool aes(Direction direction, CipherMode mode, const unsigned char* key, std::size_t key_size, const unsigned char* iv,
         const unsigned char* data, std::size_t size, unsigned char* out) {
  if (size % 16) return false;
  BCRYPT_ALG_HANDLE alg = aes_provider(mode);
  if (!alg) return false;
  BCRYPT_KEY_HANDLE k = nullptr;
  if (!ok(BCryptGenerateSymmetricKey(alg, &k, nullptr, 0, const_cast<PUCHAR>(key), static_cast<ULONG>(key_size), 0))) {
    return false;
  }
  // The call updates the iv it is given: a copy of ours.
  UCHAR chain[16] = {};
  if (mode == CipherMode::Cbc && iv) std::copy(iv, iv + 16, chain);
  PUCHAR iv_arg = mode == CipherMode::Cbc ? chain : nullptr;
  ULONG iv_size = mode == CipherMode::Cbc ? 16 : 0;
  ULONG written = 0;
  NTSTATUS status =
      direction == Direction::Encrypt
          ? BCryptEncrypt(k, const_cast<PUCHAR>(data), static_cast<ULONG>(size), nullptr, iv_arg, iv_size, out,
                          static_cast<ULONG>(size), &written, 0)
          : BCryptDecrypt(k, const_cast<PUCHAR>(data), static_cast<ULONG>(size), nullptr, iv_arg, iv_size, out,
                          static_cast<ULONG>(size), &written, 0);
  BCryptDestroyKey(k);
  return ok(status) && written == size;
}

bool random_bytes(unsigned char* out, std::size_t size) {
  return ok(BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

void wipe(void* p, std::size_t size) { SecureZeroMemory(p, size); }

}  // namespace platform::os::crypto
