// The data-file check of the six command files: the CRC-32 and SHA-1 of the deciphered text
// against the values generated from the shipped files. These are the text's values, not the
// whole-file values of the operator's file check, which hashes the enciphered files.
#include <cstring>

#include "cmdlang/cf_integrity_table.h"
#include "cmdlang/resp.h"
#include "core/base/crc32.h"
#include "core/crypt.h"

namespace {

enum { SHA1_SIZE = 20 };

const CfIntegrityRow* FindRow(const char* name) {
  for (const auto& row : kCfIntegrityRows)
    if (strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

}  // namespace

int DiagCheckCfIntegrity(const char* name, const char* data, int length) {
  if (!name) return 0;
  const CfIntegrityRow* row = FindRow(name);
  if (!row) return 0;
  if (!data || length < 0) return RESP_CF_MISMATCH;
  if (Crc32(data, size_t(length)) != row->crc) return RESP_CF_MISMATCH;
  uint8_t want[SHA1_SIZE], got[64];
  int gotLen = sizeof(got);
  if (CryptHexToBytes(row->sha1, int(strlen(row->sha1)), want, SHA1_SIZE, 0) != 0)
    return RESP_CF_MISMATCH;
  if (CryptDigestBuffer(CRYPT_DIGEST_SHA1, data, length, got, &gotLen) != 0 ||
      gotLen != SHA1_SIZE)
    return RESP_CF_MISMATCH;
  return CryptCompareBytes(want, got, SHA1_SIZE) == 0 ? 0 : -1;
}
