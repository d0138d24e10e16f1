/*
 * Takes one incoming document through download, signature check and report. It fetches the
 * document's files from the inbox storage, reads the document number from its envelope, verifies
 * the signatures and tells the portal whether the check confirmed the document. Each step first
 * sets a translated stage, so a status query shows where the run stands. A step that throws ends
 * run() with the state still Running and the stage naming that step.
 */
#include "process/receive_response_process.h"

#include "interfaces/manager.h"
#include "interfaces/rest_client.h"

#include "crypto/records/sign_info.h"
#include "docs/reports/sign_confirmation.h"
#include "interfaces/sign_engine.h"
#include "interfaces/storage.h"

#include <QCoreApplication>

namespace tessel::process {
namespace {

// What the portal records for a check: 1 for a confirmed document, 2 otherwise.
unsigned signStateId(const nxcrypto::SignInfo& info) { return docs::isConfirmed(info) ? 1 : 2; }

} // namespace

QUuid ReceiveResponseProcess::start(const QString& sessionId, const QUuid& documentId, const QString& desc)
{
    // Returns the id the manager gives the new process, under which its status is queried.
    return Manager::instance()->add(std::make_shared<ReceiveResponseProcess>(sessionId, documentId, desc));
}

void ReceiveResponseProcess::run()
{
    docs::Storage* inbox = docs::Storage::instance(docs::StorageType::Inbox);
    setState(Running);
    setStage(QCoreApplication::translate("ReceiveResponseProcess", "Receive document from server"));
    // get() waits for the download, so the steps below work only on files already fetched.
    const docs::DocumentFiles files = inbox->getDocument(sessionId(), documentId()).get();

    setStage(QCoreApplication::translate("ReceiveResponseProcess", "Verify sign"));
    // Fails on a missing or malformed envelope before anything is checked.
    setDocNum(inbox->readDocumentTransfer(documentId()).doc_num);
    const nxcrypto::SignInfoPtr info =
        docs::SignEngine::instance()->verify(false, QVector<QFileInfo>(files.first.begin(), files.first.end()),
                                             QVector<QFileInfo>(files.second.begin(), files.second.end()), QDateTime());

    setStage(QCoreApplication::translate("ReceiveResponseProcess", "Update sign state"));
    // signStateId turns a confirmed check into 1 and any other result into 2; the current local
    // time is sent with it.
    RestClient::instance()->setSignState(sessionId(), documentId(), signStateId(*info), QDateTime::currentDateTime());

    setState(Done);
    setStage(QCoreApplication::translate("ReceiveResponseProcess", "Document received"));
}

} // namespace tessel::process
