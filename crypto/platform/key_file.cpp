#include "crypto/platform/key_file_p.h"

#include "crypto/platform/error_codes.h"
#include "crypto/platform/last_error.h"
#include "crypto/platform/openssl_init.h"
#include "crypto/platform/provider_files.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstring>

namespace nxcrypto {
namespace csp {

namespace {

const char encryptedHeader[] = "-----BEGIN ENCRYPTED PRIVATE KEY-----";

// Hands the PIN to OpenSSL's PEM reader; an absent PIN answers with no password.
int pinCallback(char* buffer, int size, int, void* user)
{
    const auto* pin = static_cast<const std::string*>(user);
    if (!pin || pin->empty() || static_cast<int>(pin->size()) > size)
        return -1;
    std::memcpy(buffer, pin->data(), pin->size());
    return static_cast<int>(pin->size());
}

} // namespace

std::string containersDirectory(bool machineKeyset) { return providerRoot(machineKeyset) + "/containers"; }

std::string containerDirectory(const std::string& container, bool machineKeyset)
{
    const std::string fileName = escapeName(container);
    if (fileName.empty())
        return fail(err::kNteBadKeysetParam, std::string());
    return containersDirectory(machineKeyset) + "/" + fileName;
}

std::string keyFileName(uint32_t keySpec)
{
    switch (keySpec) {
    case 1:
        return "exchange.key";
    case 2:
        return "signature.key";
    default:
        return std::string();
    }
}

std::string certificateFileName(uint32_t keySpec)
{
    switch (keySpec) {
    case 1:
        return "exchange.cer";
    case 2:
        return "signature.cer";
    default:
        return std::string();
    }
}

bool keyPemIsEncrypted(const std::vector<uint8_t>& pem)
{
    const size_t length = sizeof encryptedHeader - 1;
    for (size_t i = 0; i + length <= pem.size(); ++i)
        if (std::memcmp(pem.data() + i, encryptedHeader, length) == 0)
            return true;
    return false;
}

bool readKeyFile(const std::string& path, const std::string* pin, EvpPkeyPtr* key)
{
    initOpenSsl();
    std::vector<uint8_t> pem;
    if (!readFile(path, &pem))
        return getLastError() == err::kFileNotFound ? fail(err::kNteNoKey) : false;
    const bool encrypted = keyPemIsEncrypted(pem);
    if (encrypted && (!pin || pin->empty())) {
        OPENSSL_cleanse(pem.data(), pem.size());
        return fail(err::kScardWCardNotAuthenticated);
    }
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    key->reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, pinCallback, const_cast<std::string*>(pin)));
    OPENSSL_cleanse(pem.data(), pem.size());
    if (!*key) {
        ERR_clear_error();
        return fail(encrypted ? err::kScardWWrongChv : err::kNteBadKeyset);
    }
    return true;
}

bool writeKeyFile(const std::string& path, EVP_PKEY* key, const std::string& pin)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    const int written = pin.empty()
        ? PEM_write_bio_PKCS8PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
        : PEM_write_bio_PKCS8PrivateKey(bio.get(), key, EVP_aes_256_cbc(), pin.data(), static_cast<int>(pin.size()),
                                        nullptr, nullptr);
    if (!written) {
        ERR_clear_error();
        return fail(err::kNteBadKey);
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    std::vector<uint8_t> pem(data, data + size);
    const bool stored = writeFileAtomic(path, pem, 0600);
    OPENSSL_cleanse(pem.data(), pem.size());
    OPENSSL_cleanse(data, static_cast<size_t>(size));
    return stored;
}

bool parsePrivateKeyPem(const std::string& pem, EvpPkeyPtr* key)
{
    initOpenSsl();
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    key->reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, pinCallback, nullptr));
    if (!*key) {
        ERR_clear_error();
        return fail(err::kNteBadKey);
    }
    return true;
}

} // namespace csp
} // namespace nxcrypto
