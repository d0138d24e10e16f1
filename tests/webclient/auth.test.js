// The key unlock page that the proxy opens when the portal asks for the client certificate.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const DemoWorkstation = require("./support/demo-workstation");
const StandInPortal = require("./support/stand-in-portal");
const Proxy = require("./support/proxy");
const Browser = require("./support/browser");
const WebClientPage = require("./support/web-client-page");
const teardown = require("./support/teardown");
const { freePort } = require("./support/free-port");

describe("#auth", () => {
  let workstation;
  let portal;
  let proxy;
  let browser;
  let ui;

  before(async () => {
    workstation = new DemoWorkstation();
    portal = new StandInPortal(workstation);
    await portal.start();
    proxy = new Proxy(workstation, Proxy.configFor(workstation, portal, await freePort()));
    await proxy.start();
    browser = new Browser(proxy.url, ["/local/", "/webclient/"]);
    ui = new WebClientPage(await browser.open("/webclient/"));
  });

  after(() => teardown(() => browser?.close(), () => proxy?.stop(), () => portal?.stop(), () => workstation?.remove()));

  it("is where the portal's page sends the browser while the key is locked", async () => {
    await browser.page.waitForURL(`${proxy.url}/local/#auth`, { timeout: 20000 });
    await ui.waitForText(`«${DemoWorkstation.KEY_NAME}»`, { exact: false });
    // Owner and issuer as a person reads them, not as X.500 text.
    await ui.waitForText(`${DemoWorkstation.USER}, ${DemoWorkstation.ORGANISATION}`);
    await ui.waitForText("Velmar Test Issuing CA 2012");
    await ui.waitForText(/^с \d\d\.\d\d\.\d{4} по \d\d\.\d\d\.\d{4}$/);
    await browser.screenshot("auth");
  });

  it("stops an empty password in the form", async () => {
    const sent = [];
    const track = (r) => r.url().endsWith("/crypto/setkp") && sent.push(r.url());
    browser.page.on("request", track);
    await ui.click("Продолжить");
    await ui.waitForText("Введите пароль ключа.");
    await ui.fill("password", "x");
    await ui.waitForNoText("Введите пароль ключа.");
    await ui.fill("password", "");
    browser.page.off("request", track);
    assert.deepEqual(sent, []);
  });

  it("says what a wrong password means, with the server's message under Подробнее", async () => {
    await ui.fill("password", "not the pin");
    const answer = browser.page.waitForResponse((r) => r.url().endsWith("/crypto/setkp"));
    await ui.click("Продолжить");
    const response = await answer;
    assert.equal(response.status(), 403);
    const serverMessage = (await response.text()).trim();
    assert.match(serverMessage, /SCARD_W_WRONG_CHV/);
    assert.equal(await ui.message("alert"), "Неверный пароль ключа. Проверьте раскладку и Caps Lock и введите пароль ещё раз.");
    assert.equal(await ui.details(), `Пароль ключа не принят.\n${serverMessage}`);
    await browser.screenshot("auth-wrong-password");
    await ui.answer("alert", "ОК");
    assert.equal(await ui.value("password"), "");
    assert.equal(browser.page.url(), `${proxy.url}/local/#auth`);
  });

  it("finds the advice for a failure by the error names, the answer's code or the HTTP status", async () => {
    const wrongPin = "Неверный пароль ключа. Проверьте раскладку и Caps Lock и введите пароль ещё раз.";
    const cases = [
      [["setKeyPassword(): error #Code: 2148532331 (hex 0x8010006b).\nName: SCARD_W_WRONG_CHV.\nDescription: x.", 403], wrongPin],
      // The reason at the end is the cause of the failure named before it.
      [["init(): error #Code: 2148073504.\nName: NTE_FAIL.\nReason: cryptAcquireContext(demo): error\nName: NTE_BAD_KEYSET.", 500],
        "Ключевой контейнер не найден. Выберите существующий контейнер на странице настроек."],
      [["CryptoProCSPEngine::getCertificateDescriptionFromBlob(): error #Code: 2148086027 (hex 0x8009310b).\nName: CRYPT_E_ASN1_BADTAG.", 400],
        "Файл повреждён или не является сертификатом. Выберите файл сертификата (.cer, .crt, .pem) или цепочки (.p7b)."],
      [["Name: CRYPT_E_NOT_FOUND.", 500],
        "Нужный сертификат не найден в хранилище. Обновите список или импортируйте сертификат на странице «Сертификаты»."],
      [["The password does not open the file", 400, "wrong-password"],
        "Неверный пароль файла. Проверьте раскладку и Caps Lock и введите пароль ещё раз."],
      [["storageDir \"/x\" is a file, not a directory", 400, "invalid-setting", "storageDir"],
        "Значение поля «Каталог хранилища» не принято и настройки не сохранены. Исправьте его и сохраните ещё раз."],
      [["Нет связи с прокси-сервером", 0],
        "Нет связи с прокси-сервером. Проверьте, что он запущен; страница подключится сама, когда он ответит."],
      [["Bad Gateway", 502], "Не удалось подключиться к порталу. Проверьте подключение к сети и адрес портала в настройках."],
      [["Gateway Timeout", 504], "Портал не ответил вовремя. Проверьте подключение к сети и повторите попытку позже."],
      [["Something else went wrong", 500], null],
      [["ERROR_SOMETHING_NEW", 500], null]
    ];
    const advice = await browser.page.evaluate((list) => list.map(([args]) =>
      vpp.ErrorAdvice.of(new vpp.RestError(...args))), cases);
    assert.deepEqual(advice, cases.map(([, expected]) => expected));
  });

  it("returns the browser to the portal once the right password unlocks the key", async () => {
    await ui.fill("password", DemoWorkstation.PIN);
    await ui.click("Продолжить");
    await browser.page.waitForURL(`${proxy.url}/webclient/`, { timeout: 30000 });
    // The stand-in portal's page names the user of the client certificate it was shown.
    await browser.page.getByText(DemoWorkstation.USER, { exact: false }).first().waitFor({ timeout: 20000 });
    await browser.screenshot("auth-portal");
    assert.deepEqual(browser.outsideRequests, []);
    assert.deepEqual(browser.pageErrors, []);
  });
});
