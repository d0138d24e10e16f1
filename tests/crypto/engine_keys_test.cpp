// Key containers: listing, key certificates and their descriptions, PINs.

#include "crypto_test_support.h"

#include "crypto/engine/csp_provider_wrappers.h"
#include "crypto/platform/key_container.h"
#include "crypto/platform/openssl_init.h"
#include "crypto/platform/openssl_ptr.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <openssl/pem.h>

using namespace crypto_test;
using namespace nxcrypto;

namespace {

class EngineKeys : public ProviderRootTest
{};

// What OpenSSL itself reads from a PKI certificate.
struct Expected
{
    QString serialDecimal;
    QString serialHex;
    QDateTime notBefore;
    QDateTime notAfter;
};

Expected expectedOf(const QString& pkiName)
{
    csp::initOpenSsl();
    const QByteArray pem = TestPki::bytes(pkiName + QStringLiteral(".pem"));
    csp::BioPtr bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    csp::X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    csp::OpenSslPtr<BIGNUM> serial(ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate.get()), nullptr));
    char* decimal = BN_bn2dec(serial.get());
    char* hex = BN_bn2hex(serial.get());
    Expected expected{QString::fromLatin1(decimal), QString::fromLatin1(hex), {}, {}};
    OPENSSL_free(decimal);
    OPENSSL_free(hex);
    struct tm parts = {};
    ASN1_TIME_to_tm(X509_get0_notBefore(certificate.get()), &parts);
    expected.notBefore = QDateTime::fromSecsSinceEpoch(timegm(&parts), Qt::UTC);
    ASN1_TIME_to_tm(X509_get0_notAfter(certificate.get()), &parts);
    expected.notAfter = QDateTime::fromSecsSinceEpoch(timegm(&parts), Qt::UTC);
    return expected;
}

} // namespace

TEST_F(EngineKeys, ContainersAreListedInAStableOrderBeforeInit)
{
    importContainer(QStringLiteral("Ключ Иванова"), QStringLiteral("user"));
    importContainer(QStringLiteral("agent/2026"), QStringLiteral("agent"));
    importContainer(QStringLiteral("512"), QStringLiteral("user512"), true);
    CryptoProCSPEngine engine;
    const QStringList expected{QStringLiteral("512"), QStringLiteral("agent/2026"), QStringLiteral("Ключ Иванова")};
    EXPECT_EQ(engine.getKeys(KeyStorageType::HD), expected);
    EXPECT_EQ(engine.getKeys(KeyStorageType::None), expected);
}

TEST_F(EngineKeys, KeyCertificateIsLoneBeforeInitAndAChainAfter)
{
    importContainer(QStringLiteral("user"), QStringLiteral("user"));
    addStandardStores();
    CryptoProCSPEngine engine;
    const CertificateDescriptionPtr lone = engine.getKeyCertificate(KeyStorageType::HD, QStringLiteral("user"));
    ASSERT_TRUE(lone);
    EXPECT_FALSE(lone->issuerCertificate());

    engine.init(config(QStringLiteral("user"), {{QStringLiteral("caStore"), QStringLiteral("CA")}}));
    for (const CertificateDescriptionPtr& leaf :
         {engine.getKeyCertificate(), engine.getKeyCertificate(KeyStorageType::HD, QStringLiteral("user"))}) {
        ASSERT_TRUE(leaf);
        EXPECT_TRUE(*leaf == *lone);
        ASSERT_TRUE(leaf->issuerCertificate());
        EXPECT_EQ(leaf->issuerCertificate()->subjectName(),
                  QStringLiteral("C=RU, O=Velmar Test, CN=Velmar Test Issuing CA 2012"));
        ASSERT_TRUE(leaf->issuerCertificate()->issuerCertificate());
        EXPECT_EQ(leaf->issuerCertificate()->issuerCertificate()->subjectName(),
                  QStringLiteral("C=RU, O=Velmar Test, CN=Velmar Test Root CA 2012"));
        EXPECT_FALSE(leaf->issuerCertificate()->issuerCertificate()->issuerCertificate());
    }
    EXPECT_EQ(engine.getCurrentStorageType(), KeyStorageType::HD);
}

TEST_F(EngineKeys, DescriptionsCarrySerialNamesLocalValidityAndOids)
{
    struct Case
    {
        QString pkiName;
        QString publicKeyOid;
        QString signatureOid;
    };
    const Case cases[] = {
        {QStringLiteral("user"), QStringLiteral("1.2.643.7.1.1.1.1"), QStringLiteral("1.2.643.7.1.1.3.2")},
        {QStringLiteral("user512"), QStringLiteral("1.2.643.7.1.1.1.2"), QStringLiteral("1.2.643.7.1.1.3.2")},
        {QStringLiteral("user2001"), QStringLiteral("1.2.643.2.2.19"), QStringLiteral("1.2.643.7.1.1.3.2")},
    };
    CryptoProCSPEngine engine;
    for (const Case& c : cases) {
        importContainer(c.pkiName, c.pkiName);
        const CertificateDescriptionPtr d = engine.getKeyCertificate(KeyStorageType::HD, c.pkiName);
        const Expected expected = expectedOf(c.pkiName);
        EXPECT_EQ(d->serialNumber(), expected.serialDecimal);
        EXPECT_EQ(d->serialNumberHex(), expected.serialHex);
        EXPECT_EQ(d->validFrom(), expected.notBefore);
        EXPECT_EQ(d->validFrom().timeSpec(), Qt::LocalTime);
        EXPECT_EQ(d->validTo(), expected.notAfter);
        EXPECT_EQ(d->publicKeyAlgorithm(), c.publicKeyOid);
        EXPECT_EQ(d->signatureAlgorithm(), c.signatureOid);
        EXPECT_EQ(d->issuerName(), QStringLiteral("C=RU, O=Velmar Test, CN=Velmar Test Issuing CA 2012"));
    }
    EXPECT_EQ(engine.getKeyCertificate(KeyStorageType::HD, QStringLiteral("user"))->subjectName(),
              QStringLiteral("CN=Иванов Иван Иванович, E=ivanov@example.test, O=ООО Ромашка, C=RU"));
}

TEST_F(EngineKeys, MissingContainerFailsWithTheAcquireMessage)
{
    CryptoProCSPEngine engine;
    EXPECT_TRUE(errorOf([&] {
                    engine.getKeyCertificate(KeyStorageType::HD, QStringLiteral("absent"));
                }).startsWith(QStringLiteral("cryptAcquireContext(absent): Error Code: 2148073494")));
}

TEST_F(EngineKeys, ExchangeOnlyContainerTakesItsPinAsTheExchangePin)
{
    importContainer(QStringLiteral("exchange"), QStringLiteral("user"), true, QStringLiteral("1234"));
    addStandardStores();
    const auto engine = engineFor(QStringLiteral("exchange"));
    const QString wrong = errorOf([&] { engine->setKeyPass(QStringLiteral("4321")); });
    EXPECT_TRUE(wrong.startsWith(QStringLiteral("setKeyPassword(): error #Code: 2148532331 (hex 0x8010006b).\n"
                                                "Name: SCARD_W_WRONG_CHV.")))
        << wrong.toStdString();
    // Before the right PIN the key does not sign.
    QBuffer data;
    data.setData("payload");
    data.open(QIODevice::ReadOnly);
    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    EXPECT_TRUE(
        errorOf([&] { engine->sign(&data, &signature); }).contains(QStringLiteral("SCARD_W_CARD_NOT_AUTHENTICATED")));

    EXPECT_EQ(errorOf([&] { engine->setKeyPass(QStringLiteral("1234")); }), QString());
    data.seek(0);
    EXPECT_EQ(engine->sign(&data, &signature).size(), 32);
    EXPECT_FALSE(signature.data().isEmpty());
}

TEST_F(EngineKeys, KeyWithoutPinSignsWithoutAndTakesAnyPin)
{
    importContainer(QStringLiteral("plain"), QStringLiteral("user"));
    addStandardStores();
    const auto engine = engineFor(QStringLiteral("plain"));
    QBuffer data;
    data.setData("payload");
    data.open(QIODevice::ReadOnly);
    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    EXPECT_EQ(engine->sign(&data, &signature).size(), 32);
    EXPECT_EQ(errorOf([&] { engine->setKeyPass(QStringLiteral("whatever")); }), QString());
}

TEST_F(EngineKeys, BindingPointsTheCertificateAtTheContainerThatHoldsItsKey)
{
    // "another" is looked at first and does not match.
    importContainer(QStringLiteral("another"), QStringLiteral("agent"));
    importContainer(QStringLiteral("mine"), QStringLiteral("user"), false, QStringLiteral("1"));
    const csp::ProviderHandle provider =
        cryptAcquireContext(csp::kProvGost2012, false, QStringLiteral("mine"), false, QString());
    const csp::KeyHandle key = cryptoGetKey(provider.get(), false);
    ASSERT_TRUE(key);
    const csp::CertContextHandle unbound = cryptoGetKeyCert(key.get(), false, false, false);
    csp::KeyProvInfo info;
    EXPECT_FALSE(csp::certGetKeyProvInfo(unbound.get(), &info));
    const csp::CertContextHandle bound = cryptoGetKeyCert(key.get(), false, false, true);
    ASSERT_TRUE(csp::certGetKeyProvInfo(bound.get(), &info));
    EXPECT_EQ(info.containerName, "mine");
    EXPECT_EQ(info.keySpec, csp::kAtSignature);
    EXPECT_EQ(info.providerType, csp::kProvGost2001);
}

TEST_F(EngineKeys, APinProtectedKeyIsNotStoredInTheClear)
{
    importContainer(QStringLiteral("locked"), QStringLiteral("user"), false, QStringLiteral("secret"));
    const QByteArray stored = readAll(rootPath() + QStringLiteral("/containers/locked/signature.key"));
    EXPECT_TRUE(stored.startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
    EXPECT_FALSE(stored.contains(TestPki::bytes(QStringLiteral("user.key.pem")).mid(28, 40)));
}

TEST_F(EngineKeys, MachineKeySetIsASeparateSetOfContainers)
{
    QTemporaryDir machine;
    const QByteArray previous = qgetenv("NXCSP_MACHINE_ROOT");
    qputenv("NXCSP_MACHINE_ROOT", machine.path().toUtf8());
    const QByteArray key = TestPki::bytes(QStringLiteral("user.key.pem"));
    const QByteArray certificate = TestPki::bytes(QStringLiteral("user.cer"));
    ASSERT_TRUE(csp::importContainerKey("machine key", true, csp::kAtSignature, key.toStdString(),
                                        std::vector<uint8_t>(certificate.begin(), certificate.end()), std::string()));
    importContainer(QStringLiteral("user key"), QStringLiteral("user"));
    addStandardStores();

    CryptoProCSPEngine user;
    EXPECT_EQ(user.getKeys(KeyStorageType::HD), QStringList{QStringLiteral("user key")});
    const auto machineEngine = engineFor(QStringLiteral("machine key"), {{QStringLiteral("usingMachineKeyset"), true}});
    EXPECT_EQ(machineEngine->getKeys(KeyStorageType::HD), QStringList{QStringLiteral("machine key")});
    EXPECT_TRUE(machineEngine->getKeyCertificate()->subjectName().contains(QStringLiteral("Иванов")));
    if (previous.isNull())
        qunsetenv("NXCSP_MACHINE_ROOT");
    else
        qputenv("NXCSP_MACHINE_ROOT", previous);
}
