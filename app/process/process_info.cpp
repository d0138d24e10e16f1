/*
 * Wraps a process for the manager with its id, its start time and a failure recorded apart from
 * the process's own state. status() merges the two, and a recorded failure overrides whatever
 * state the process reports unless that state is already Failed.
 */
#include "process/process_info.h"

#include <Poco/Exception.h>

#include <QMutexLocker>

namespace tessel::process {

ProcessInfo::ProcessInfo(std::shared_ptr<Process> process, const QUuid& processId)
    : m_process(std::move(process)), m_processId(processId)
{}

ProcessStatus ProcessInfo::status() const
{
    // info() takes the process's own lock and releases it before the failure lock is taken, so the
    // two are never held together here.
    ProcessStatus status = m_process->info();
    status.processId = m_processId;
    status.started = m_started;
    QMutexLocker lock(&m_failureMutex);
    // The process's own Failed state and message win; the recorded error is used only when the
    // process stopped in another state, such as Running.
    if (status.state != Failed && m_state == Failed) {
        status.state = Failed;
        status.errorMsg = m_errorMsg;
    }
    return status;
}

void ProcessInfo::setError(const std::exception& error)
{
    // For Poco exceptions displayText() gives the exception's name together with its message,
    // while what() gives only the name.
    const auto* pocoError = dynamic_cast<const Poco::Exception*>(&error);
    setError(pocoError ? QString::fromStdString(pocoError->displayText()) : QString::fromUtf8(error.what()));
}

void ProcessInfo::setError(const QString& text)
{
    QMutexLocker lock(&m_failureMutex);
    m_state = Failed;
    m_errorMsg = text;
}

} // namespace tessel::process
