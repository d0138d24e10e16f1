/*
 * Signs and sends a draft for one session. It refreshes the draft's parts from the server, reads
 * the draft number, signs every attachment and then the envelope with the password given at start,
 * uploads the signatures and finally the signed document. The password is kept only for the run
 * and wiped when run() leaves, whether normally or by exception. A stage is set before each step,
 * so a failure shows which step stopped.
 */
#include "process/send_draft.h"

#include "interfaces/manager.h"

#include "interfaces/drafts_storage.h"
#include "interfaces/sign_engine.h"
#include "tessel/exception.h"

#include <QCoreApplication>

#include <memory>

namespace tessel::process {

using docs::DraftsStorage;
using docs::SignEngine;
using docs::SignResult;

SendDraft::SendDraft(const QString& sessionId, const QString& password, const QUuid& documentId, const QString& desc)
    : DocumentProcess(sessionId, documentId, desc), m_password(password)
{}

QUuid SendDraft::start(const QString& sessionId, const QString& password, const QUuid& documentId, const QString& desc)
{
    return Manager::instance()->add(std::make_shared<SendDraft>(sessionId, password, documentId, desc));
}

void SendDraft::run()
{
    // The unique_ptr owns nothing. Its deleter runs on any exit from run(), overwriting the
    // password's characters with zeros before clearing it, so the text does not stay in that
    // buffer.
    const std::unique_ptr<QString, void (*)(QString*)> forgetPassword(&m_password, [](QString* password) {
        password->fill(QChar(0));
        password->clear();
    });
    DraftsStorage* drafts = DraftsStorage::instance();
    setState(Running);
    setStage(QCoreApplication::translate("SendDraft", "Update draft from server"));
    const QList<QFileInfo> parts = drafts->getDocumentParts(sessionId(), documentId()).get();
    setDocNum(drafts->readDocumentTransfer(documentId()).doc_num);

    setStage(QCoreApplication::translate("SendDraft", "Sign draft"));
    // The first part is signed as the envelope and the rest as attachments. With fewer than two
    // parts there would be no attachment to sign.
    if (parts.size() < 2)
        throw utils::exception(QCoreApplication::translate("SendDraft", "Can't sign draft without document body"));
    signParts(parts);

    setStage(QCoreApplication::translate("SendDraft", "Send signs"));
    // The signatures go up before the document itself, and each get() waits until its server step
    // completes.
    drafts->sendDraftSigns(sessionId(), documentId()).get();

    setStage(QCoreApplication::translate("SendDraft", "Send signed document"));
    drafts->sendDraft(sessionId(), documentId()).get();

    setState(Done);
    setStage(QCoreApplication::translate("SendDraft", "Document sent"));
}

// The envelope is signed last, after it took the parts' hashes, so its signature covers them.
void SendDraft::signParts(const QList<QFileInfo>& parts)
{
    DraftsStorage* drafts = DraftsStorage::instance();
    SignEngine* signer = SignEngine::instance();
    const QVector<QFileInfo> attachments(parts.begin() + 1, parts.end());
    // Inside the callback each signature file is copied out of its shared pointer into the list
    // the drafts storage takes, and the hashes are stored with it.
    signer->sign(m_password, attachments, [&](const SignResult& signed_) {
        QList<QFileInfo> signs;
        for (const QSharedPointer<QFileInfo>& sign : signed_.signFiles)
            signs.append(*sign);
        drafts->putAttachmentsSigns(documentId(), signs,
                                    QList<QByteArray>(signed_.hashes.begin(), signed_.hashes.end()));

        // The envelope alone is signed with the same password, and only the first signature file
        // of that result is stored.
        const SignResult envelope = signer->sign(m_password, QVector<QFileInfo>{parts.first()});
        drafts->putEnvelopeSign(documentId(), *envelope.signFiles.first());
    });
}

} // namespace tessel::process
