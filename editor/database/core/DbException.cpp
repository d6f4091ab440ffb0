/*
 * Turns a failure code and a text into the message that is stored and logged. The two subclasses
 * default-construct the base, which logs nothing, then set code and text and put their class word
 * and code prefix in front before logging. Each exception therefore leaves one log line, and
 * what() returns the same text as that line.
 */
#include "DbException.h"

#include "logbrook/Logbrook.h"

namespace irdb {

const char* const DB_CLIENT_EXCEPTION_WORD = "DbClientException";
const char* const DB_ENGINE_EXCEPTION_WORD = "DbEngineException";

CDatabaseException::CDatabaseException(int code, std::string text)
    : m_text(std::move(text)), m_code(code) {
  KP_LOG(logbrook::LOG_ERROR, "CDatabaseException::LogErrorMessage", m_text);
}

// Client codes run from -1 to -14; zero, positive and lower values get the unknown prefix.
const char* CDbClientException::PrefixOf(int code) {
  switch (code) {
    case -1: return " : FILTER_FAILED :";
    case -2: return " : COLUMN_SORT_FAILED :";
    case -3: return " : GRID_POPULATION_FAILED :";
    case -4: return " : INSERT_OPERATION_FAILED :";
    case -5: return " : DELETE_OPERATION_FAILED :";
    case -6: return " : UPDATE_OPERATION_FAILED :";
    case -7: return " : DUPLICATE_OPERATION_FAILED :";
    case -8: return " : TRASH_BIN_RESTORE_FAILED :";
    case -9: return " : TRASH_BIN_DELETE_FAILED :";
    case -10: return " : ADD_TO_DB_FAILED :";
    case -11: return " : KEYPRESS_SEARCH_FAILED :";
    case -12: return " : INVALID_REGISTRY_VALUE :";
    case -13: return " : BACKUP_FAILED :";
    case -14: return " : RESTORE_FAILED :";
    default: return " : UNKNOWN EXCEPTION :";
  }
}

// Code and text are assigned in the body because a derived class cannot initialize base members
// directly. The text must be in place before the prefix is inserted.
CDbClientException::CDbClientException(int code, std::string text) {
  m_code = code;
  m_text = std::move(text);
  LogErrorMessage(code);
}

// Changes m_text itself, so a second call would add a second prefix.
void CDbClientException::LogErrorMessage(int code) {
  m_text.insert(0, std::string(DB_CLIENT_EXCEPTION_WORD) + PrefixOf(code));
  KP_LOG(logbrook::LOG_ERROR, "CDbClientException::LogErrorMessage", m_text);
}

// Matches the whole value, so an extended code such as 266 (SQLITE_IOERR_READ, 10 + 256) gets the
// unknown prefix, as do 24 and 25.
const char* CDbEngineException::PrefixOf(int code) {
  switch (code) {
    case 0: return " : SQLITE_OK :";
    case 1: return " : SQLITE_ERROR :";
    case 2: return " : SQLITE_INTERNAL :";
    case 3: return " : SQLITE_PERM :";
    case 4: return " : SQLITE_ABORT :";
    case 5: return " : SQLITE_BUSY :";
    case 6: return " : SQLITE_LOCKED :";
    case 7: return " : SQLITE_NOMEM :";
    case 8: return " : SQLITE_READONLY :";
    case 9: return " : SQLITE_INTERRUPT :";
    case 10: return " : SQLITE_IOERR :";
    case 11: return " : SQLITE_CORRUPT :";
    case 12: return " : SQLITE_NOTFOUND :";
    case 13: return " : SQLITE_FULL :";
    case 14: return " : SQLITE_CANTOPEN :";
    case 15: return " : SQLITE_PROTOCOL :";
    case 16: return " : SQLITE_EMPTY :";
    case 17: return " : SQLITE_SCHEMA :";
    case 18: return " : SQLITE_TOOBIG :";
    case 19: return " : SQLITE_CONSTRAINT :";
    case 20: return " : SQLITE_MISMATCH :";
    case 21: return " : SQLITE_MISUSE :";
    case 22: return " : SQLITE_NOLFS :";
    case 23: return " : SQLITE_AUTH :";
    case 26: return " : SQLITE_NOTADB :";
    case 100: return " : SQLITE_ROW :";
    case 101: return " : SQLITE_DONE :";
    default: return " : UNKNOWN ERROR :";
  }
}

CDbEngineException::CDbEngineException(int code, std::string text) {
  m_code = code;
  m_text = std::move(text);
  LogErrorMessage(code);
}

// Code 12 with "Database not available" becomes "DbEngineException : SQLITE_NOTFOUND :Database not
// available"; no space is added after the prefix.
void CDbEngineException::LogErrorMessage(int code) {
  m_text.insert(0, std::string(DB_ENGINE_EXCEPTION_WORD) + PrefixOf(code));
  KP_LOG(logbrook::LOG_ERROR, "CDbEngineException::LogErrorMessage", m_text);
}

}  // namespace irdb
