// Makes the reference server's throw-away certificate authority and its loopback server certificate.
#pragma once

#include <string>

struct CServerCertificates {
  std::string CaPem;    // the CA certificate, for clients to trust
  std::string CertPem;  // server certificate for localhost, 127.0.0.1 and the extra address, signed by the CA
  std::string KeyPem;   // the server certificate's private key
};

// false when OpenSSL fails; error then says why. extraAddress (an IPv4 or IPv6 literal) is named in
// the server certificate besides the loopback names, for a server listening on another address.
bool MakeServerCertificates(CServerCertificates& out, std::string& error,
                            const std::string& extraAddress = "");
