// Exceptions of the IR code database. Each logs one error line when it is
// constructed, so a failure is on record even where the catcher ignores it.
// They never leave the database layer: every CEditorDB operation catches them
// and reports a result code instead.
#pragma once

#include <exception>
#include <string>

namespace irdb {

extern const char* const DB_CLIENT_EXCEPTION_WORD;  // "DbClientException"
extern const char* const DB_ENGINE_EXCEPTION_WORD;  // "DbEngineException"

class CDatabaseException : public std::exception {
 public:
  // The bare base part of the two subclasses; logs nothing.
  CDatabaseException() = default;
  // Stores code and text and logs the text unchanged.
  CDatabaseException(int code, std::string text);
  ~CDatabaseException() override = default;

  int GetCode() const { return m_code; }
  const std::string& GetText() const { return m_text; }
  const char* what() const noexcept override { return m_text.c_str(); }

 protected:
  std::string m_text;
  int m_code = 0;
};

// Failures of a database operation or dialog; the text carries the prefix of
// its code.
class CDbClientException : public CDatabaseException {
 public:
  CDbClientException(int code, std::string text);
  // Prefix text of a client code, such as " : FILTER_FAILED :".
  static const char* PrefixOf(int code);

 private:
  void LogErrorMessage(int code);
};

// Failures reported by the engine or the connection; the code is an engine
// result code.
class CDbEngineException : public CDatabaseException {
 public:
  CDbEngineException(int code, std::string text);
  static const char* PrefixOf(int code);

 private:
  void LogErrorMessage(int code);
};

}  // namespace irdb
