#include "identity/digest.h"

#include <gcrypt.h>

#include <cstring>

#include "patch/crc32.h"
#include "view/numbers.h"

namespace talvenrode {
namespace {

/// libgcrypt wants its version checked, and its initialisation finished, once before use;
/// no key is ever held, so it needs no secure memory.
void initialise_once() {
  static const bool initialised = [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)initialised;
}

template <std::size_t N>
void hash(int algorithm, const std::uint8_t* data, std::size_t size,
          std::array<std::uint8_t, N>& out) {
  gcry_md_hash_buffer(algorithm, out.data(), data, size);
}

}  // namespace

Digest digest_of(const std::uint8_t* data, std::size_t size, HashChoice choice) {
  Digest digest;
  digest.size = size;
  digest.crc32 = bps::crc32(data, size);
  if (choice.md5 || choice.sha1) initialise_once();
  if (choice.md5) {
    hash(GCRY_MD_MD5, data, size, digest.md5);
    digest.has_md5 = true;
  }
  if (choice.sha1) {
    hash(GCRY_MD_SHA1, data, size, digest.sha1);
    digest.has_sha1 = true;
  }
  return digest;
}

std::string crc32_text(std::uint32_t crc) { return hex32(crc); }

std::string hex_text(const std::uint8_t* bytes, std::size_t size) {
  return hex_bytes(std::string(bytes, bytes + size));
}

}  // namespace talvenrode
