// Makes the reference server's throw-away certificate authority and its loopback server certificate.
#pragma once

#include <string>

struct CServerCertificates {
  std::string caPem;        // the CA certificate, for clients to trust
  std::string certPem;      // server certificate for localhost and 127.0.0.1, signed by the CA
  std::string keyPem;       // the server certificate's private key
};

// false when OpenSSL fails; error then says why.
bool MakeServerCertificates(CServerCertificates& out, std::string& error);
