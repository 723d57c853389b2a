#ifndef ZELQUENT_EXCEPTIONREPORT_H
#define ZELQUENT_EXCEPTIONREPORT_H

#include <exception>
#include <string>

/** Report text for an exception (null for one of a non-standard type). */
std::string FormatExceptionText(const std::exception* pex, const char* pszThread);

/** Logs and prints the report and keeps it as the run-time warning; never throws. */
void ReportExceptionAndContinue(const std::exception* pex, const char* pszThread);

#endif // ZELQUENT_EXCEPTIONREPORT_H
