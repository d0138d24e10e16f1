// The proxy's own page for a browser navigation while the portal refuses connections.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const DemoWorkstation = require("./support/demo-workstation");
const Proxy = require("./support/proxy");
const Browser = require("./support/browser");
const WebClientPage = require("./support/web-client-page");
const teardown = require("./support/teardown");
const { freePort } = require("./support/free-port");

describe("portal down", () => {
  let workstation;
  let proxy;
  let browser;
  let portalPort;

  before(async () => {
    workstation = new DemoWorkstation();
    // The stand-in portal is not started: nothing listens at the portal's address.
    portalPort = await freePort();
    const config = Proxy.configFor(workstation, null, await freePort());
    config.appUrl = `https://127.0.0.1:${portalPort}`;
    proxy = new Proxy(workstation, config);
    await proxy.start();
    // The key stays locked: the settings must open all the same, not the key page.
    browser = new Browser(proxy.url, ["/local/", "/webclient/"]);
  });

  after(() => teardown(() => browser?.close(), () => proxy?.stop(), () => workstation?.remove()));

  it("answers a portal page with a Russian page that says why and leads to the settings", async () => {
    const page = await browser.open("/webclient/documents");
    const ui = new WebClientPage(page);
    assert.equal(await page.title(), "Портал недоступен");
    await ui.waitForText("Портал недоступен");
    const reason = (await page.locator("#reason").innerText()).trim();
    assert.match(reason, new RegExp(`^Портал \\S*127\\.0\\.0\\.1:${portalPort}\\S* недоступен: соединение отклонено`));
    await ui.waitForText("Проверьте подключение к сети и адрес портала в настройках.");
    assert.match(await page.getByText("Повторить", { exact: true }).getAttribute("href"), /^\/webclient\/documents\b/);
    await browser.screenshot("portal-down");

    await ui.click("Открыть настройки");
    await page.waitForURL(`${proxy.url}/local/#settings`, { timeout: 20000 });
    // The settings themselves, in sight, and not the key page that a locked key opens otherwise.
    assert.ok(await ui.inSight(ui.field("appUrl")), "the settings form is in sight");
    assert.equal(await ui.value("appUrl"), `https://127.0.0.1:${portalPort}`);
    await ui.waitForNoText("Пароль ключа:");
    assert.deepEqual(browser.outsideRequests, []);
    assert.deepEqual(browser.pageErrors, []);
  });
});
