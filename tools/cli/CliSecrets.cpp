// Reading, refusing and masking the card data and merchant keys of lumora-cli.
#include "tools/cli/CliSecrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>

#include "submit/OrderDocument.h"

namespace {

// Far above any real secrets text; a larger input is not a secrets file.
constexpr std::size_t kMaxSecretsBytes = 64 * 1024;

// Drops leading and trailing whitespace, including the carriage return that getline leaves on CRLF
// text. An all-space string gives an empty one.
std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Keeps only the digits, so "1234 5678-9012" gives "123456789012". This lets a card number be
// found when it is written without its separators.
std::string DigitsOf(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  return digits;
}

// Replaces every occurrence of secret in text by replacement; with wholeNumber, only occurrences
// that are not part of a longer run of digits (a three-digit code inside a longer number stays).
void ReplaceAll(std::string& text, const std::string& secret, const std::string& replacement,
                bool wholeNumber) {
  // An empty secret would be found at every position, so nothing is replaced for it.
  if (secret.empty()) return;
  auto isDigit = [&text](std::size_t at) { return std::isdigit(static_cast<unsigned char>(text[at])) != 0; };
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    const std::size_t end = at + secret.size();
    // A digit just before or after the match means it lies inside a longer number. For example,
    // secret 123 in "x1234y" is found at 1 with '4' after it, so the search moves on by one
    // character.
    if (wholeNumber && ((at > 0 && isDigit(at - 1)) || (end < text.size() && isDigit(end)))) {
      ++at;
      continue;
    }
    text.replace(at, secret.size(), replacement);
    // Searching resumes after the inserted text, so a replacement that itself contains the secret
    // is not replaced again.
    at += replacement.size();
  }
}

}  // namespace

// All fields start empty. Empty values are refused below, so a non-empty field always means its
// key appeared earlier in the text.
bool ParseCliSecrets(const std::string& text, CCliSecrets& secrets, std::string& error) {
  secrets = CCliSecrets{};
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  // Lines are counted from 1, including blank and comment lines, so the number in an error matches
  // the line in the text.
  while (std::getline(lines, line)) {
    ++number;
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const std::size_t eq = trimmed.find('=');
    const std::string key = Trim(trimmed.substr(0, eq));
    std::string* field = key == "card"       ? &secrets.Card
                         : key == "expiry"   ? &secrets.Expiry
                         : key == "cvv"      ? &secrets.Cvv
                         : key == "merchant" ? &secrets.Merchant
                                             : nullptr;
    // The line itself is never quoted: it may be a card number written without its key.
    if (eq == std::string::npos) {
      error = "line " + std::to_string(number) + " is not KEY=VALUE";
      return false;
    }
    if (field == nullptr) {
      error = "line " + std::to_string(number) + ": unknown key (use card, expiry, cvv or merchant)";
      return false;
    }
    if (!field->empty()) {
      error = "line " + std::to_string(number) + ": " + key + " is given twice";
      return false;
    }
    *field = Trim(trimmed.substr(eq + 1));
    if (field->empty()) {
      error = "line " + std::to_string(number) + ": " + key + " has no value";
      return false;
    }
  }
  return true;
}

// Standard input and a file share the size limit and the parser. A file is opened once, and every
// check is made on that descriptor before anything is read.
bool ReadCliSecrets(const std::string& source, CCliSecrets& secrets, std::string& error) {
  std::string text;
  if (source == "-") {
    char buffer[4096];
    std::size_t n;
    // Reading stops once the text is past the limit. A 65537-byte input ends at least one byte
    // over it and is refused below, while exactly 64 KiB is accepted.
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0 && text.size() <= kMaxSecretsBytes) {
      text.append(buffer, n);
    }
  } else {
    // The checks are made on the file opened, so a file swapped in after them is never read.
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      error = "cannot open the secrets file " + source;
      return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      error = "the secrets file " + source + " is not a regular file";
      return false;
    }
    // The file must belong to the effective user, the one the tool runs as.
    if (st.st_uid != ::geteuid()) {
      ::close(fd);
      error = "the secrets file " + source + " belongs to another user; use a file of your own";
      return false;
    }
    // Any read, write or execute bit for group or others refuses the file. For example, mode 0640
    // appears as "0640" in the message.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
      ::close(fd);
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      error = "the secrets file " + source + " can be read or changed by other users (mode " + mode +
              "); make it readable by you only (chmod 600 " + source + ")";
      return false;
    }
    char buffer[4096];
    ssize_t n;
    // The limit is the same as for standard input. A read error leaves n negative and is reported
    // once the descriptor is closed.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxSecretsBytes) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (n < 0) {
      error = "cannot read the secrets file " + source;
      return false;
    }
  }
  // Both sources end here, and the message gives the limit in KiB: 64.
  if (text.size() > kMaxSecretsBytes) {
    error = "the secrets are longer than " + std::to_string(kMaxSecretsBytes / 1024) + " KiB";
    return false;
  }
  if (!ParseCliSecrets(text, secrets, error)) {
    // The parser's reason is prefixed with where the text came from: "standard input" for "-",
    // otherwise the path.
    error = (source == "-" ? std::string("standard input") : source) + ": " + error;
    return false;
  }
  return true;
}

// Matches the option alone or followed by "=": "--card" and "--card=..." are refused, while
// "--cards" gives an empty result. The message shows only the key line to write, never the value
// passed.
std::string RefusedSecretOption(const std::string& command, const std::string& option) {
  struct CSecretOption {
    const char* Option;
    const char* Line;
  };
  static const CSecretOption kOptions[] = {{"--card", "card=NUMBER"},
                                           {"--cvv", "cvv=CODE"},
                                           {"--expiry", "expiry=MM/YYYY"},
                                           {"--merchant", "merchant=LOGIN:KEY"}};
  for (const CSecretOption& o : kOptions) {
    const std::string name = o.Option;
    if (option != name && option.rfind(name + "=", 0) != 0) continue;
    return "lumora-cli " + command + ": " + name +
           " is not taken on the command line, where other users of this computer can read it.\n"
           "Write the line \"" +
           o.Line +
           "\" into a file that only you can read (chmod 600 FILE) and pass "
           "--secrets FILE, or pass --secrets - and write the lines to standard input.\n";
  }
  return {};
}

// The key is the text between the first and second ':' of the merchant value. "me:k9:1" and
// "me:k9" both give "k9". With no ':' the key stays empty, and masking it does nothing.
CSecretMask::CSecretMask(const CCliSecrets& secrets)
    : m_card(secrets.Card), m_cardDigits(DigitsOf(secrets.Card)), m_cvv(secrets.Cvv) {
  const std::size_t a = secrets.Merchant.find(':');
  if (a != std::string::npos) {
    const std::size_t b = secrets.Merchant.find(':', a + 1);
    m_key = secrets.Merchant.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  }
}

std::string CSecretMask::Apply(const std::string& text) const {
  std::string out = text;
  // The number as given and as bare digits (a gateway or document may drop its spaces).
  ReplaceAll(out, m_card, MaskCardNumber(m_card), false);
  // Bare digits are masked only when there are more than four of them, and only where they stand
  // as a whole number, so a longer digit run elsewhere is left alone.
  if (m_cardDigits.size() > 4) ReplaceAll(out, m_cardDigits, MaskCardNumber(m_cardDigits), true);
  ReplaceAll(out, m_key, "****", false);
  // The code is masked only where it stands alone, so the same digits inside a longer number stay.
  ReplaceAll(out, m_cvv, "***", true);
  return out;
}
