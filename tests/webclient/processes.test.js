// The list of background processes in Russian: entries with their start, stage, state and error, the
// error in full on demand, clearing finished ones.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { randomUUID } = require("crypto");
const DemoWorkstation = require("./support/demo-workstation");
const Proxy = require("./support/proxy");
const Browser = require("./support/browser");
const WebClientPage = require("./support/web-client-page");
const teardown = require("./support/teardown");
const { freePort } = require("./support/free-port");
const { request, getJson } = require("./support/http");
const { dayAndTime } = require("./support/local-time");

describe("background processes", () => {
  let workstation;
  let proxy;
  let browser;

  before(async () => {
    workstation = new DemoWorkstation();
    // No portal answers at this address, so receiving a document fails: a finished process.
    proxy = new Proxy(workstation, Proxy.configFor(workstation, null, await freePort()));
    await proxy.start();
    await proxy.unlockKey();
    browser = new Browser(proxy.url);
  });

  after(() => teardown(() => browser?.close(), () => proxy?.stop(), () => workstation?.remove()));

  it("lists a process in Russian with its start and error, shows it in full, and clears it once finished", async () => {
    const documentId = randomUUID();
    const started = await request("GET", `${proxy.url}/local/rest/v1/inbox/${documentId}`);
    assert.equal(started.status, 200);

    const ui = new WebClientPage(await browser.open("/local/"));
    await ui.openTab("Фоновые операции");
    const description = "Получение документа";
    // The list polls by itself until the process has failed, with no portal to ask.
    await ui.row(description).getByText("Ошибка", { exact: true }).waitFor({ timeout: 30000 });
    const [process] = await getJson(`${proxy.url}/local/rest/v1/processes`);
    assert.equal(process.state, 2);
    assert.equal(process.desc, `Receive document # ${documentId}`);
    assert.equal(process.stage, "Receive document from server");
    assert.match(process.started, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.deepEqual(await ui.rowTexts(description),
      [description, dayAndTime(process.started), "Получение документа с портала", "Ошибка", process.errorMsg]);
    await browser.screenshot("processes");

    await ui.clickCell(description);
    await ui.click("Подробности…");
    await ui.waitForText("Фоновая операция");
    await ui.waitForText(documentId);
    await ui.waitForText(process.errorMsg);
    await browser.screenshot("processes-details");
    // Shown, not merely present: nothing covers or clips the error's text (the window's, after the table's).
    assert.ok(await ui.inSight(browser.page.getByText(process.errorMsg, { exact: true }).last()), "the error is in sight");
    await ui.click("Закрыть");
    await ui.waitForNoText("Фоновая операция");

    await ui.click("Очистить завершённые");
    await ui.waitForText("Фоновых операций нет.");
    await ui.waitForNoText(description);
    assert.deepEqual(await getJson(`${proxy.url}/local/rest/v1/processes`), []);
    assert.deepEqual(browser.outsideRequests, []);
    assert.deepEqual(browser.pageErrors, []);
  });

  it("reads every description and stage the proxy writes in Russian, and shows unknown ones as they are", async () => {
    const id = randomUUID();
    const cases = [
      [{ desc: `Send document # ${id}`, stage: "Update draft from server" }, "Отправка документа", "Обновление черновика с портала"],
      [{ desc: `Send document # ${id}`, docNum: "42-А", stage: "Sign draft" }, "Отправка документа № 42-А", "Подписание документа"],
      [{ desc: `Send document # ${id}`, stage: "Send signs" }, "Отправка документа", "Отправка подписей"],
      [{ desc: `Send document # ${id}`, stage: "Send signed document" }, "Отправка документа", "Отправка подписанного документа"],
      [{ desc: `Send document # ${id}`, stage: "Document sent" }, "Отправка документа", "Документ отправлен"],
      [{ desc: `Receive document # ${id}`, docNum: "7", stage: "Receive document from server" }, "Получение документа № 7", "Получение документа с портала"],
      [{ desc: `Receive document # ${id}`, stage: "Verify sign" }, "Получение документа", "Проверка подписи"],
      [{ desc: `Receive document # ${id}`, stage: "Update sign state" }, "Получение документа", "Обновление состояния подписи"],
      [{ desc: `Receive document # ${id}`, stage: "Document received" }, "Получение документа", "Документ получен"],
      [{ desc: "Archive mailbox", stage: "Pack files" }, "Archive mailbox", "Pack files"],
      [{ desc: `Send document # ${id}`, stage: "" }, "Отправка документа", ""]
    ];
    const shown = await browser.page.evaluate((list) => list.map(([p]) =>
      [vpp.ProcessTexts.description(p), vpp.ProcessTexts.stage(p.stage)]), cases);
    assert.deepEqual(shown, cases.map(([, description, stage]) => [description, stage]));
  });
});

