/*
 * Holds the shared state of a process working on one document: fixed session and document ids, and
 * a status record that derived processes update through the setters while info() hands out copies.
 * Every read and write of the status takes one mutex, so a reader never sees a half-written
 * record.
 */
#include "process/document_process.h"

#include <QMutexLocker>

namespace tessel::process {

DocumentProcess::DocumentProcess(const QString& sessionId, const QUuid& documentId, const QString& desc)
    : m_sessionId(sessionId), m_documentId(documentId)
{
    m_status.desc = desc;
    m_status.documentId = documentId;
}

ProcessStatus DocumentProcess::info() const
{
    QMutexLocker lock(&m_statusMutex);
    // The record is returned by value while the lock is held, so the caller's copy stays
    // consistent after the lock is released.
    return m_status;
}

void DocumentProcess::setState(qint32 state)
{
    QMutexLocker lock(&m_statusMutex);
    m_status.state = state;
}

void DocumentProcess::setStage(const QString& stage)
{
    QMutexLocker lock(&m_statusMutex);
    m_status.stage = stage;
}

void DocumentProcess::setDocNum(const QString& docNum)
{
    QMutexLocker lock(&m_statusMutex);
    m_status.docNum = docNum;
}

} // namespace tessel::process
