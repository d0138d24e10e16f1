/*
 * Keeps one process-wide crypto engine: engine creates it on first use and reinitEngine replaces
 * it, both under the setup mutex, while CurrentEngine holds the pointer and an unlocked-key flag
 * under its own lock. Every replacement clears the flag, so each new engine needs its key unlocked
 * again.
 */
#include "crypto_setup/crypto_engine_setup.h"

#include "interfaces/app_config.h"

#include "crypto/engine/crypto_engine.h"
#include "tessel/log_record.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <thread>

namespace tessel {
namespace {

// Held through creation and replacement, including the pause.
QMutex& setupMutex()
{
    static QMutex mutex;
    return mutex;
}

// The current engine; its own short lock lets readers skip the setup mutex.
class CurrentEngine
{
public:
    QSharedPointer<nxcrypto::CryptoEngine> get()
    {
        QMutexLocker locker(&m_lock);
        return m_engine;
    }

    void set(const QSharedPointer<nxcrypto::CryptoEngine>& engine)
    {
        // Declared before the locker, so the old engine is destroyed after the lock is released
        // and its teardown does not run under m_lock.
        QSharedPointer<nxcrypto::CryptoEngine> previous;
        QMutexLocker locker(&m_lock);
        previous.swap(m_engine);
        m_engine = engine;
        m_keyUnlocked = false;
    }

    void markKeyUnlocked(const nxcrypto::CryptoEngine& engine)
    {
        QMutexLocker locker(&m_lock);
        // An engine replaced meanwhile took its password with it.
        if (m_engine.data() == &engine)
            m_keyUnlocked = true;
    }

    bool isKeyUnlocked()
    {
        QMutexLocker locker(&m_lock);
        return m_keyUnlocked;
    }

private:
    QMutex m_lock;
    QSharedPointer<nxcrypto::CryptoEngine> m_engine;
    bool m_keyUnlocked = false;
};

// Never destroyed: the engine holds OpenSSL objects, and OpenSSL cleans itself up at exit
// before static destructors would run.
CurrentEngine& current()
{
    static auto* engine = new CurrentEngine;
    return *engine;
}

} // namespace

EngineSetup createEngine()
{
    QSharedPointer<nxcrypto::CryptoEngine> created = nxcrypto::createCryptoEngine(QStringLiteral("CryptoProCSP"));
    QString keyName = AppConfig::instance()->keyName();
    if (keyName.isEmpty()) {
        // With no configured key, the first key in HD storage is chosen; with none there, the
        // engine is returned without init and without an error.
        const QStringList keys = created->getKeys(nxcrypto::KeyStorageType::HD);
        if (!keys.isEmpty())
            keyName = keys.first();
    }
    if (keyName.isEmpty())
        return EngineSetup(created, boost::none);

    const QJsonObject config{
        {QStringLiteral("storageType"), QStringLiteral("HD")},
        {QStringLiteral("keyName"), keyName},
        {QStringLiteral("caStore"), QStringLiteral("ROOT")},
        {QStringLiteral("trustStore"), QStringLiteral("velmar_portal_proxy_trust")},
    };
    try {
        created->init(QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Indented)));
        return EngineSetup(created, boost::none);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        LOG_ERROR << QStringLiteral("Error initializing crypto library: %1").arg(message);
        // A fresh engine replaces the one whose init threw, so callers still get a non-null engine
        // together with the error text.
        return EngineSetup(nxcrypto::createCryptoEngine(QStringLiteral("CryptoProCSP")), message);
    }
}

QSharedPointer<nxcrypto::CryptoEngine> engine()
{
    // Fast path without the setup mutex; the second check below covers a thread that created or
    // replaced the engine while this one waited.
    if (auto existing = current().get())
        return existing;
    QMutexLocker locker(&setupMutex());
    if (auto existing = current().get())
        return existing;
    // Any init error from createEngine is dropped here; only reinitEngine hands it back.
    current().set(createEngine().get<0>());
    return current().get();
}

void markKeyUnlocked(const nxcrypto::CryptoEngine& unlocked) { current().markKeyUnlocked(unlocked); }

bool isKeyUnlocked() { return current().isKeyUnlocked(); }

EngineSetup reinitEngine()
{
    QMutexLocker locker(&setupMutex());
    // Cleared first, so engine() callers during the pause block on the setup mutex and then get
    // the new engine, not the old one.
    current().set(nullptr);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EngineSetup setup = createEngine();
    current().set(setup.get<0>());
    return setup;
}

} // namespace tessel
