// Card data and merchant keys of lumora-cli: read from a file only its user can read or from
// standard input, never from the command line, and masked in everything the tool logs or prints.
#pragma once

#include <string>
#include <vector>

#include "platform/LogSink.h"
#include "platform/UserInterface.h"

// The secrets of one run. The secrets text is lines "KEY=VALUE" with the keys card, expiry
// (MM/YYYY), cvv and merchant (LOGIN:KEY[:CAPTURE]); blank lines and lines starting with '#' are
// skipped, spaces around keys and values and a line's carriage return are dropped.
struct CCliSecrets {
  std::string Card, Expiry, Cvv, Merchant;
};

// Parses the secrets text; false with the reason in error (the reason never quotes a value).
bool ParseCliSecrets(const std::string& text, CCliSecrets& secrets, std::string& error);

// Reads the secrets from source: "-" for standard input, else a regular file that belongs to the
// user and that neither group nor others may read or change. false with the reason in error.
bool ReadCliSecrets(const std::string& source, CCliSecrets& secrets, std::string& error);

// When option names a secret that was once given as an argument (--card, --cvv, --expiry,
// --merchant, alone or with "=VALUE"), the message of command that says how to give it instead;
// empty for any other option.
std::string RefusedSecretOption(const std::string& command, const std::string& option);

// Hides the secrets in text: the card number down to its last four digits, the security code and the
// merchant's transaction key entirely.
class CSecretMask {
 public:
  explicit CSecretMask(const CCliSecrets& secrets);
  std::string Apply(const std::string& text) const;

 private:
  std::string m_card, m_cardDigits, m_cvv, m_key;
};

// A log sink that masks each line before passing it on.
class CMaskingLogSink : public CLogSink {
 public:
  CMaskingLogSink(CLogSink& inner, const CSecretMask& mask) : m_inner(inner), m_mask(mask) {}
  void Line(const std::string& text) override { m_inner.Line(m_mask.Apply(text)); }
  bool Enabled() const override { return m_inner.Enabled(); }

 private:
  CLogSink& m_inner;
  const CSecretMask& m_mask;
};

// The console's message boxes with their texts masked.
class CMaskingConsoleUserInterface : public CConsoleUserInterface {
 public:
  CMaskingConsoleUserInterface(const CSecretMask& mask, bool showCaption)
      : CConsoleUserInterface(showCaption), m_mask(mask) {}
  int MessageBox(const std::string& text, const std::string& caption, EMsgButtons buttons,
                 EMsgIcon icon) override {
    return CConsoleUserInterface::MessageBox(m_mask.Apply(text), caption, buttons, icon);
  }

 private:
  const CSecretMask& m_mask;
};
