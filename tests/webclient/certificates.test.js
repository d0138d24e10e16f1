// The certificate stores: lists with readable names, the chain of one certificate, import from a file
// with a preview of every certificate in it, deletion.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const { X509Certificate } = require("crypto");
const DemoWorkstation = require("./support/demo-workstation");
const Proxy = require("./support/proxy");
const Browser = require("./support/browser");
const WebClientPage = require("./support/web-client-page");
const teardown = require("./support/teardown");
const { freePort } = require("./support/free-port");
const { getJson } = require("./support/http");
const { day } = require("./support/local-time");

const ROOT_CA = "Velmar Test Root CA 2012";
const ISSUING_CA = "Velmar Test Issuing CA 2012";
const AGENT = "Трансфер-Агент Тест";
const AGENT_ROW = `${AGENT}, АО Регистратор`;
const USER_ROW = `${DemoWorkstation.USER}, ${DemoWorkstation.ORGANISATION}`;

/** The table row a user should see for a certificate file: owner (name, organisation), issuer, validity, serial. */
function expectedRow(pemFile) {
  const cert = new X509Certificate(fs.readFileSync(pemFile));
  const attribute = (name, type) => (new RegExp(`^${type}=(.+)$`, "m").exec(name) || [])[1];
  const owner = [attribute(cert.subject, "CN"), attribute(cert.subject, "O")].filter(Boolean).join(", ");
  return [owner, attribute(cert.issuer, "CN"), day(cert.validFrom), day(cert.validTo),
    BigInt(`0x${cert.serialNumber}`).toString()];
}

describe("certificates", () => {
  let workstation;
  let proxy;
  let browser;
  let ui;

  function storeOnServer() {
    return getJson(`${proxy.url}/local/rest/v1/crypto/certificates`);
  }

  before(async () => {
    workstation = new DemoWorkstation({ trusted: ["user.pem"], authorities: ["root.pem", "intermediate.pem"] });
    proxy = new Proxy(workstation, Proxy.configFor(workstation, null, await freePort()));
    await proxy.start();
    await proxy.unlockKey();
    browser = new Browser(proxy.url);
    await browser.open("/local/");
    ui = new WebClientPage(browser.page);
    await ui.openTab("Сертификаты");
  });

  after(() => teardown(() => browser?.close(), () => proxy?.stop(), () => workstation?.remove()));

  it("lists both stores with owner, issuer, validity and serial number", async () => {
    assert.deepEqual(await ui.rowTexts(USER_ROW), expectedRow(workstation.pkiFile("user.pem")));
    await ui.waitForText("Доверенные сертификаты (1)");
    await browser.screenshot("certificates-trusted");

    await ui.openTab("Удостоверяющие центры");
    await ui.waitForText("Удостоверяющие центры (2)");
    for (const file of ["intermediate.pem", "root.pem"]) {
      const row = expectedRow(workstation.pkiFile(file));
      assert.deepEqual(await ui.rowTexts(row[0]), row);
    }
    await ui.openTab("Доверенные сертификаты");
  });

  it("reads X.500 names whichever order, quoting or escaping they come in", async () => {
    const cases = [
      ["CN=Иванов Иван Иванович, E=ivanov@example.test, O=ООО Ромашка, C=RU", "Иванов Иван Иванович, ООО Ромашка", "Иванов Иван Иванович"],
      ["C=RU, O=ООО Ромашка, CN=Иванов Иван Иванович", "Иванов Иван Иванович, ООО Ромашка", "Иванов Иван Иванович"],
      ['CN="Сидоров, Сидор", O="ООО ""Ромашка""", C=RU', 'Сидоров, Сидор, ООО "Ромашка"', "Сидоров, Сидор"],
      ['CN=Петров\\, Пётр,O=АО \\"Вектор\\",C=RU', 'Петров, Пётр, АО "Вектор"', "Петров, Пётр"],
      ["CN=\\D0\\98\\D0\\B2\\D0\\B0\\D0\\BD;O=Ромашка", "Иван, Ромашка", "Иван"],
      ["CN=Иванов + SN=Иванов, O=Ромашка", "Иванов, Ромашка", "Иванов"],
      ["cn=Velmar Test Root CA 2012,o=Velmar Test,c=RU", "Velmar Test Root CA 2012, Velmar Test", "Velmar Test Root CA 2012"],
      ["CN=Ромашка, O=Ромашка", "Ромашка", "Ромашка"],
      ['CN=" Пробелы ", O=X', " Пробелы , X", " Пробелы "],
      ["O=ООО Ромашка, C=RU", "ООО Ромашка", "O=ООО Ромашка, C=RU"],
      ["", "", ""]
    ];
    const read = await browser.page.evaluate((list) => list.map(([text]) =>
      [vpp.CertificateText.owner(text), vpp.CertificateText.commonName(text)]), cases);
    assert.deepEqual(read, cases.map(([, owner, commonName]) => [owner, commonName]));
  });

  it("shows a certificate's chain from the root down", async () => {
    await ui.clickCell(USER_ROW);
    await ui.click("Просмотр");
    await ui.waitForText("Путь сертификации");
    const tops = [];
    for (const name of [ROOT_CA, ISSUING_CA, DemoWorkstation.USER]) {
      // Names are in the table's cells and the window's fields too (spans); the tree's items are the other divs.
      const item = browser.page.getByText(name, { exact: true }).and(browser.page.locator("div:not(.qooxdoo-table-cell)")).last();
      await item.waitFor({ state: "visible", timeout: 20000 });
      tops.push((await item.boundingBox()).y);
    }
    assert.ok(tops[0] < tops[1] && tops[1] < tops[2], `tree from the root down, tops ${tops}`);
    await ui.waitForText(expectedRow(workstation.pkiFile("user.pem"))[4]);
    // The details give the whole names under the readable ones.
    const [user] = (await storeOnServer()).reg;
    await ui.waitForText(user.subjectName);
    await ui.waitForText(user.issuerName);
    await browser.screenshot("certificates-chain");
    await ui.click("Закрыть");
    await ui.waitForNoText("Путь сертификации");
  });

  // A bare certificate file, PEM here and DER below, goes to the proxy wrapped as PKCS#7.
  it("refuses a certificate the proxy cannot use, with the server's message under Подробнее", async () => {
    await ui.click("Импорт…");
    const blob = browser.page.waitForResponse((r) => r.url().endsWith("/crypto/certificates/blob"));
    await browser.page.locator("input[type=file]").last().setInputFiles(workstation.pkiFile("rsa.pem"));
    const answer = await blob;
    assert.equal(answer.status(), 400);
    assert.match(await ui.message("alert"), /^Не удалось прочитать сертификат из файла\. Повторите попытку/);
    assert.equal(await ui.details(), `Не удалось прочитать сертификат из файла.\n${(await answer.text()).trim()}`);
    await ui.answer("alert", "ОК");
    await ui.click("Отмена");
    assert.equal((await storeOnServer()).reg.length, 1);
  });

  it("says that a damaged file is no certificate and what to choose instead", async () => {
    const damaged = `${workstation.dir}/damaged.p7b`;
    fs.writeFileSync(damaged, Buffer.from("это не сертификат"));
    await ui.click("Импорт…");
    const blob = browser.page.waitForResponse((r) => r.url().endsWith("/crypto/certificates/blob"));
    await browser.page.locator("input[type=file]").last().setInputFiles(damaged);
    const answer = await blob;
    assert.match(await answer.text(), /CRYPT_E_ASN1_BADTAG/);
    assert.equal(await ui.message("alert"),
      "Файл повреждён или не является сертификатом. Выберите файл сертификата (.cer, .crt, .pem) или цепочки (.p7b).");
    await ui.answer("alert", "ОК");
    await ui.click("Отмена");
  });

  it("imports a certificate file into the chosen store after a preview", async () => {
    await ui.click("Импорт…");
    await browser.page.locator("input[type=file]").last().setInputFiles(workstation.pkiFile("agent.cer"));
    await ui.waitForText(AGENT_ROW);
    await ui.waitForText(`CN=${AGENT}`, { exact: false });
    await browser.screenshot("certificates-import-preview");
    assert.equal(await ui.text("Сертификат уже есть в хранилище.").count(), 0);
    assert.equal((await storeOnServer()).reg.length, 1, "the preview adds nothing yet");
    await ui.click("Добавить");
    assert.equal(await ui.message("status"), "Сертификат добавлен.");
    await ui.answer("status", "ОК");
    assert.deepEqual(await ui.rowTexts(AGENT_ROW), expectedRow(workstation.pkiFile("agent.pem")));
    await ui.waitForText("Доверенные сертификаты (2)");
  });

  it("says that a certificate is in the store already instead of adding it", async () => {
    await ui.click("Импорт…");
    await browser.page.locator("input[type=file]").last().setInputFiles(workstation.pkiFile("user.pem"));
    assert.ok(await ui.inSight(ui.text("Сертификат уже есть в хранилище.")), "the note is in sight");
    await ui.click("Добавить");
    assert.equal(await ui.message("status"), "Сертификат уже есть в хранилище.");
    await ui.answer("status", "ОК");
    await ui.waitForText("Доверенные сертификаты (2)");
  });

  it("warns in red of a certificate out of its validity", async () => {
    await ui.click("Импорт…");
    await browser.page.locator("input[type=file]").last().setInputFiles(workstation.pkiFile("expired.pem"));
    const warning = ui.text(`Срок действия сертификата истёк ${expectedRow(workstation.pkiFile("expired.pem"))[3]}.`);
    assert.ok(await ui.inSight(warning), "the warning is in sight");
    const [red, green, blue] = (await warning.evaluate((e) => getComputedStyle(e).color)).match(/\d+/g).map(Number);
    assert.ok(red > 150 && green < 100 && blue < 100, `red warning, colour ${red},${green},${blue}`);
    await browser.screenshot("certificates-import-expired");
    await ui.click("Отмена");

    const now = "Sun, 13 Dec 2026 05:00:00 GMT";
    const problems = await browser.page.evaluate((at) => [
      ["Mon, 01 Jan 2035 12:00:00 GMT", "Tue, 01 Jan 2036 12:00:00 GMT"],
      ["Sun, 01 Jan 2023 12:00:00 GMT", "Fri, 01 Jan 2027 12:00:00 GMT"],
      ["Sun, 01 Jan 2023 12:00:00 GMT", "Fri, 11 Dec 2026 12:00:00 GMT"]
    ].map(([validFrom, validTo]) => vpp.CertificateText.validityProblem({ validFrom, validTo }, new Date(at))), now);
    assert.deepEqual(problems, ["Сертификат ещё не действует: срок начнётся 01.01.2035.", null,
      "Срок действия сертификата истёк 11.12.2026."]);
    assert.equal((await storeOnServer()).reg.length, 2);
  });

  it("lists every certificate of a chain file in the preview", async () => {
    await ui.click("Импорт…");
    await browser.page.locator("input[type=file]").last().setInputFiles(workstation.pkiFile("chain.p7b"));
    assert.ok(await ui.inSight(ui.text("Сертификатов в файле: 3")), "the count is in sight");
    for (const file of ["user.pem", "intermediate.pem", "root.pem"]) {
      await ui.waitForText(expectedRow(workstation.pkiFile(file))[0]);
    }
    // All three are in the stores of this workstation.
    assert.equal(await browser.page.getByText("Сертификат уже есть в хранилище.", { exact: true }).count(), 3);
    await browser.screenshot("certificates-import-chain");
    await ui.click("Отмена");
  });

  it("deletes a certificate only after the user confirms", async () => {
    await ui.clickCell(AGENT_ROW);
    await ui.click("Удалить");
    assert.equal(await ui.message("status"), `Удалить сертификат «${AGENT}» из хранилища?`);
    await ui.answer("status", "Нет");
    assert.equal((await storeOnServer()).reg.length, 2);

    await ui.clickCell(AGENT_ROW);
    await ui.click("Удалить");
    await ui.answer("status", "Да");
    await ui.waitForText("Доверенные сертификаты (1)");
    await ui.waitForNoText(AGENT_ROW);
    const store = await storeOnServer();
    assert.deepEqual(store.reg.map((c) => c.serialNumber), [expectedRow(workstation.pkiFile("user.pem"))[4]]);
    assert.deepEqual(browser.outsideRequests, []);
    assert.deepEqual(browser.pageErrors, []);
  });
});
