/*
 * Composes the whole message in the base-class initialiser, and keeps the number separately for
 * callers that branch on it.
 */
#include "platform/file_error.h"

#include <cstring>

FileError::FileError(const std::string& operation, const std::string& path, int errnum,
                     const std::string& reason)
    : std::runtime_error(operation + " " + path + ": " +
                         (errnum != 0 ? std::string(std::strerror(errnum)) : reason)),
      errnum_(errnum) {}
