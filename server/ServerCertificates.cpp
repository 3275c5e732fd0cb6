// Certificate making with the OpenSSL API: an EC P-256 CA and a server certificate it signs.
#include "server/ServerCertificates.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <random>

namespace {

// CFree turns an OpenSSL free function into a unique_ptr deleter, so every key, certificate and
// BIO below is released on each early return without explicit cleanup.
template <typename T, void (*F)(T*)>
struct CFree {
  void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, CFree<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, CFree<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, CFree<BIO, BIO_free_all>>;

// Builds one X.509v3 extension from OpenSSL's configuration-string syntax and appends it to cert.
// The context names both issuer and subject so that values such as "hash" and "keyid" can be
// computed from their keys. The extension is freed whether or not adding it succeeded.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// With a null issuer the certificate is self-signed with key. Otherwise it takes issuer's subject
// as its issuer name and is signed with issuerKey. It returns null when any extension or the
// signature fails.
CertPtr MakeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCa,
                 const std::string& altNames = "") {
  CertPtr cert(X509_new());
  if (!cert) return nullptr;
  // The version field counts from zero, so 2 means X.509 v3, which the extensions below require.
  X509_set_version(cert.get(), 2);
  static std::mt19937 rng{std::random_device{}()};
  // The serial is a random value masked to 31 bits, so it is positive and fits a long on every
  // platform. Certificates from successive Start calls therefore usually differ.
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(rng() & 0x7fffffff));
  // Validity starts one hour in the past, so a client whose clock is slightly behind still accepts
  // it, and ends 365 days from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Lumora reference server"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  bool ok = true;
  // The CA gets critical CA:TRUE and key usage limited to signing certificates and CRLs. Its
  // subject key identifier is a hash of its public key, and the server certificate's authority key
  // identifier refers back to it.
  if (isCa) {
    ok = AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
         AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    // The server certificate is not a CA and is limited to TLS server use, with altNames as its
    // subject alternative names. "keyid" is read from the signer's subject key identifier, so the
    // CA must already carry one.
    ok = AddExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE") &&
         AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
         AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
         AddExtension(cert.get(), signer, NID_subject_alt_name, altNames.c_str()) &&
         AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
  }
  if (!ok) return nullptr;
  if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0) return nullptr;
  return cert;
}

// Writes PEM into a memory BIO and copies the bytes into the returned string before the BIO is
// freed at scope end.
std::string ToPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(len));
}

std::string ToPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(len));
}

// Takes the oldest queued OpenSSL error, truncated to the 256-byte buffer, and puts the caller's
// label before it.
std::string OpenSslError(const char* what) {
  char text[256] = {};
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  return std::string(what) + ": " + text;
}

}  // namespace

// Makes two P-256 keys, then the self-signed CA, then the server certificate signed with the CA
// key. Only the server key is exported, so the CA key is discarded when this returns.
bool MakeServerCertificates(CServerCertificates& out, std::string& error, const std::string& extraAddress) {
  KeyPtr caKey(EVP_EC_gen("P-256"));
  KeyPtr serverKey(EVP_EC_gen("P-256"));
  if (!caKey || !serverKey) {
    error = OpenSslError("key generation failed");
    return false;
  }
  CertPtr ca = MakeCert(caKey.get(), "Lumora reference CA", nullptr, nullptr, true);
  if (!ca) {
    error = OpenSslError("CA certificate failed");
    return false;
  }
  std::string altNames = "DNS:localhost,IP:127.0.0.1";
  if (!extraAddress.empty() && extraAddress != "127.0.0.1") altNames += ",IP:" + extraAddress;
  CertPtr server = MakeCert(serverKey.get(), "localhost", ca.get(), caKey.get(), false, altNames);
  if (!server) {
    error = OpenSslError("server certificate failed");
    return false;
  }
  out.CaPem = ToPem(ca.get());
  out.CertPem = ToPem(server.get());
  out.KeyPem = ToPem(serverKey.get());
  return true;
}
