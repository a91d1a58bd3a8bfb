#pragma once
// The cryptographic primitives of the system: hashes, HMAC, AES without
// padding, random bytes and wiping.  One implementation per system
// (crypto_openssl.cpp over OpenSSL 3, crypto_cng.cpp over Windows CNG),
// chosen by the build.  Failures are false or a null result, never
// exceptions: callers say what failed in their own terms.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform::os::crypto {

enum class HashKind { Md5, Sha1, Sha256, Sha384, Sha512 };
std::size_t hash_size(HashKind kind);

// One hash, reusable: begin, update any number of times, finish; again.
class Hasher {
 public:
  explicit Hasher(HashKind kind);
  ~Hasher();
  Hasher(Hasher&&) noexcept;
  Hasher& operator=(Hasher&&) noexcept;
  Hasher(const Hasher&) = delete;
  Hasher& operator=(const Hasher&) = delete;

  // False when the system cannot make this hash.
  explicit operator bool() const;
  std::size_t size() const;
  bool begin();
  bool update(const void* data, std::size_t size);
  // Writes size() bytes to out and ends the round.
  bool finish(unsigned char* out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// HMAC of data under key into out (hash_size(kind) bytes).
bool hmac(HashKind kind, std::string_view key, std::string_view data, unsigned char* out);

enum class CipherMode { Cbc, Ecb };
enum class Direction { Encrypt, Decrypt };
// AES with the key's length (16, 24 or 32 bytes), no padding: size is a
// multiple of 16; out holds size bytes.  iv (16 bytes) is ignored for ECB.
bool aes(Direction direction, CipherMode mode, const unsigned char* key, std::size_t key_size, const unsigned char* iv,
         const unsigned char* data, std::size_t size, unsigned char* out);

// Bytes from the system's cryptographic random source.
bool random_bytes(unsigned char* out, std::size_t size);

// Overwrites size bytes at p in a way the compiler keeps.
void wipe(void* p, std::size_t size);

}  // namespace platform::os::crypto
