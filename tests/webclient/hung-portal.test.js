// A portal that takes connections and then says nothing (a stopped process): what the user waits
// for ends after networkTimeoutSeconds, in words, instead of running or loading for ever.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const DemoWorkstation = require("./support/demo-workstation");
const Proxy = require("./support/proxy");
const StandInPortal = require("./support/stand-in-portal");
const Browser = require("./support/browser");
const WebClientPage = require("./support/web-client-page");
const teardown = require("./support/teardown");
const { freePort } = require("./support/free-port");
const { request, getJson } = require("./support/http");

const TIMEOUT_SECONDS = 5;

describe("hung portal", () => {
  let workstation;
  let portal;
  let proxy;
  let browser;
  let stopped = false;

  const resumePortal = () => {
    if (stopped) {
      process.kill(portal.process.child.pid, "SIGCONT");
      stopped = false;
    }
  };

  before(async () => {
    workstation = new DemoWorkstation();
    portal = new StandInPortal(workstation);
    portal.seedDocuments();
    await portal.start();
    const config = Proxy.configFor(workstation, portal, await freePort());
    config.networkTimeoutSeconds = TIMEOUT_SECONDS;
    proxy = new Proxy(workstation, config);
    await proxy.start();
    await proxy.unlockKey();
    browser = new Browser(proxy.url, ["/local/", "/webclient/"]);
  });

  after(() => teardown(() => browser?.close(), resumePortal, () => proxy?.stop(), () => portal?.stop(),
    () => workstation?.remove()));

  it("fails a receive with «Портал не отвечает» and ends a portal page with the proxy's own page", async () => {
    process.kill(portal.process.child.pid, "SIGSTOP");
    stopped = true;
    const started = await request("GET", `${proxy.url}/local/rest/v1/inbox/${StandInPortal.INCOMING}`);
    assert.equal(started.status, 200);

    const ui = new WebClientPage(await browser.open("/local/"));
    await ui.openTab("Фоновые операции");
    const description = "Получение документа";
    await ui.row(description).getByText("Ошибка", { exact: true }).waitFor({ timeout: 60000 });
    const [entry] = await getJson(`${proxy.url}/local/rest/v1/processes`);
    assert.equal(entry.state, 2);
    assert.match(entry.errorMsg, /^Портал не отвечает: https:\/\/localhost:\d+$/);
    const cells = await ui.rowTexts(description);
    assert.deepEqual(cells.slice(2), ["Получение документа с портала", "Ошибка", entry.errorMsg]);
    await browser.screenshot("hung-portal-processes");

    // A reload of a portal page: no blank page that loads for ever.
    const answer = await browser.page.goto(`${proxy.url}/webclient/`, { timeout: 60000 });
    assert.equal(answer.status(), 502);
    assert.match((await browser.page.locator("#reason").innerText()).trim(), /^Портал не отвечает: https:\/\/localhost:\d+$/);
    await browser.screenshot("hung-portal-page");
    assert.deepEqual(browser.outsideRequests, []);
    assert.deepEqual(browser.pageErrors, []);
  });
});
