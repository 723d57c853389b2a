#ifndef ZELQUENT_NAMEDTHREAD_H
#define ZELQUENT_NAMEDTHREAD_H

#include <exception>

#include <boost/thread/exceptions.hpp>

#include "exceptionreport.h"

void NamedThreadStarting(const char* pszName);
void NamedThreadExiting(const char* pszName);
void NamedThreadInterrupted(const char* pszName);

/**
 * Runs func on the calling thread as a named long-lived thread ("zelquent-" + name),
 * logging its start, exit or interruption. Exceptions are reported, then passed on.
 * Used with a function object (boost::function<void()>) or a plain function pointer.
 */
template <typename Callable>
void RunNamedThread(const char* pszName, Callable func)
{
    NamedThreadStarting(pszName);
    try {
        func();
        NamedThreadExiting(pszName);
    } catch (const boost::thread_interrupted&) {
        NamedThreadInterrupted(pszName);
        throw;
    } catch (const std::exception& e) {
        ReportExceptionAndContinue(&e, pszName);
        throw;
    } catch (...) {
        ReportExceptionAndContinue(nullptr, pszName);
        throw;
    }
}

#endif // ZELQUENT_NAMEDTHREAD_H
