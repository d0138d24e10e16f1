// First start, the checks of the form, saving the settings with a change of key, the server's
// refusals, and a proxy restart under the page.
"use strict";

const { describe, it, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const DemoWorkstation = require("./support/demo-workstation");
const Proxy = require("./support/proxy");
const Browser = require("./support/browser");
const WebClientPage = require("./support/web-client-page");
const teardown = require("./support/teardown");

const FIRST_START_HINT = "Прокси-сервер запущен впервые";

describe("settings", () => {
  let workstation;
  let proxy;
  let browser;
  let ui;

  before(async () => {
    workstation = new DemoWorkstation();
    // Without a configuration file the proxy listens on its default port.
    proxy = new Proxy(workstation, null);
    await proxy.startWhenPortFree();
    browser = new Browser(proxy.url);
    await browser.open("/local/");
    ui = new WebClientPage(browser.page);
  });

  after(() => teardown(() => browser?.close(), () => proxy?.stop(), () => workstation?.remove()));

  it("leads a first start to the settings form with the defaults", async () => {
    await ui.waitForText(FIRST_START_HINT, { exact: false });
    assert.equal(await ui.value("listenInterface"), "localhost");
    assert.equal(await ui.value("listenPort"), String(Proxy.DEFAULT_PORT));
    assert.equal(await ui.value("appUrl"), "https://localhost:8443");
    await ui.waitForText("(первый найденный)");
    await browser.screenshot("settings-first-start");
  });

  it("checks the fields before sending and says why a value cannot be saved", async () => {
    const cases = [
      ["appUrl", "portal.example.test", "Укажите полный адрес портала, начиная с https:// или http://."],
      ["appUrl", "https://portal example.test", "Адрес портала не может содержать пробелы."],
      ["appUrl", "ftp://portal.example.test", "Адрес портала должен начинаться с https:// или http://."],
      ["appUrl", "https://portal.example.test/?user=1", "Адрес портала — только сервер и путь, без имени пользователя, «?» и «#»."],
      ["appUrl", "https://user@portal.example.test", "Адрес портала — только сервер и путь, без имени пользователя, «?» и «#»."],
      ["listenPort", "0", "Порт — целое число от 1 до 65535."],
      ["listenPort", "65536", "Порт — целое число от 1 до 65535."],
      ["listenPort", "80a", "Порт — целое число от 1 до 65535."],
      ["listenInterface", "", "Укажите интерфейс, например localhost или 127.0.0.1."],
      ["listenInterface", "local host", "Имя интерфейса не может содержать пробелы."]
    ];
    const posted = [];
    const track = (r) => r.url().endsWith("/local/rest/v1/settings") && r.method() === "POST" && posted.push(r.url());
    browser.page.on("request", track);
    const valid = { listenInterface: "localhost", listenPort: String(Proxy.DEFAULT_PORT), appUrl: "https://localhost:8443" };
    for (const [field, value, reason] of cases) {
      await ui.fill(field, value);
      await ui.waitForSettingProblems([reason]);
      await ui.click("Сохранить");
      await ui.fill(field, valid[field]);
      await ui.waitForSettingProblems([]);
    }
    // The checks cover all of them at once, too.
    await ui.fill("listenPort", "99999");
    await ui.fill("appUrl", "portal");
    await ui.waitForSettingProblems(["Порт — целое число от 1 до 65535.", "Укажите полный адрес портала, начиная с https:// или http://."]);
    await ui.click("Сохранить");
    await browser.screenshot("settings-checks");
    await ui.fill("listenPort", valid.listenPort);
    await ui.fill("appUrl", valid.appUrl);
    browser.page.off("request", track);
    assert.deepEqual(posted, []);
  });

  it("warns that a new key must be unlocked, saves on yes and opens the key page", async () => {
    const storage = path.join(workstation.dir, "documents");
    await ui.fill("appUrl", "https://localhost:9443");
    await ui.fill("storageDir", storage);
    await ui.click("(первый найденный)");
    await ui.click(DemoWorkstation.KEY_NAME);
    const warning = "После смены ключа его нужно будет разблокировать заново: прокси-сервер запросит пароль нового ключа. Сохранить настройки?";
    await ui.click("Сохранить");
    assert.equal(await ui.message("status"), warning);
    await ui.answer("status", "Нет");
    assert.equal(fs.existsSync(proxy.configFile), false, "nothing is saved on no");

    await ui.click("Сохранить");
    assert.equal(await ui.message("status"), warning);
    await ui.answer("status", "Да");
    assert.equal(await ui.message("status"), "Настройки сохранены. Разблокируйте новый ключ: введите его пароль.");
    await ui.answer("status", "ОК");
    await browser.page.waitForURL(`${proxy.url}/local/#auth`, { timeout: 20000 });
    await ui.waitForText(`Портал запрашивает сертификат. Введите пароль ключевого контейнера «${DemoWorkstation.KEY_NAME}».`);

    assert.deepEqual(proxy.savedConfig(), {
      appUrl: "https://localhost:9443",
      crypto: { keyName: DemoWorkstation.KEY_NAME },
      listenInterface: "localhost",
      listenPort: Proxy.DEFAULT_PORT,
      storageDir: storage
    });
  });

  it("opens on the key page while the key is locked, and the key page leads back to the saved settings", async () => {
    await browser.page.goto(`${proxy.url}/local/`);
    await browser.page.waitForURL(`${proxy.url}/local/#auth`, { timeout: 20000 });
    await ui.waitForText(`${DemoWorkstation.USER}, ${DemoWorkstation.ORGANISATION}`);
    await ui.click("Настройки");
    await ui.waitForText(DemoWorkstation.KEY_NAME);
    assert.equal(await ui.value("appUrl"), "https://localhost:9443");
    assert.equal(await ui.value("storageDir"), path.join(workstation.dir, "documents"));
    assert.equal(await ui.text(FIRST_START_HINT, { exact: false }).count(), 0);
    await browser.screenshot("settings-saved");
  });

  it("notices a restart of the proxy, closes what no longer holds and reloads what it shows", async () => {
    const lastStatus = new Map();
    browser.page.on("response", (r) => lastStatus.set(r.url(), r.status()));
    browser.page.on("requestfailed", (r) => lastStatus.set(r.url(), "failed"));
    await proxy.stop();
    await ui.click("Отменить изменения");
    assert.equal(await ui.message("alert"),
      "Нет связи с прокси-сервером. Проверьте, что он запущен; страница подключится сама, когда он ответит.");
    await ui.waitForText("Нет связи с прокси-сервером. Повторная попытка подключения…");

    // The proxy comes back with settings changed behind the page's back.
    const moved = path.join(workstation.dir, "moved");
    const changed = JSON.stringify({
      listenInterface: "localhost", listenPort: Proxy.DEFAULT_PORT, appUrl: "https://localhost:9443",
      crypto: { keyName: DemoWorkstation.KEY_NAME }, storageDir: moved
    });
    fs.writeFileSync(proxy.configFile, changed);
    await proxy.startWhenPortFree();
    await ui.waitForNoText("Нет связи с прокси-сервером", { exact: false });
    await browser.page.locator('[role="alert"]').first().waitFor({ state: "detached", timeout: 20000 });
    await browser.page.waitForFunction((dir) => {
      const input = document.querySelector('input[name="storageDir"]');
      return input && input.value === dir;
    }, moved, { timeout: 20000 });

    // The error window's icons failed to load while the proxy was away, as no error had been shown
    // before; a window opened now has them.
    fs.rmSync(proxy.configFile);
    fs.mkdirSync(proxy.configFile);
    try {
      await ui.click("Сохранить");
      await ui.message("alert");
      // Blank until loaded; a failed source would stay blank for good.
      const shown = await browser.page.waitForFunction(() => {
        const urls = Array.from(document.querySelectorAll("div"))
          .filter((e) => e.offsetParent !== null)
          .map((e) => /url\("([^"]+\/dialog\/[^"]+)"\)/.exec(getComputedStyle(e).backgroundImage))
          .filter(Boolean).map((m) => m[1]);
        return urls.length === 2 ? urls.sort() : null;
      }, null, { timeout: 20000 });
      const icons = await shown.jsonValue();
      assert.deepEqual(icons.map((url) => url.replace(proxy.url, "")),
        ["/local/resource/icon/16/dialog/error.png", "/local/resource/icon/32/dialog/error.png"]);
      for (const url of icons) {
        assert.equal(lastStatus.get(url), 200, url);
      }
      await browser.screenshot("settings-reconnected");
      // After a failed save the form reads the settings again; the next test must not race it.
      const reloaded = ["settings", "crypto/keys"].map((p) => browser.page.waitForResponse((r) =>
        r.url().endsWith(`/local/rest/v1/${p}`) && r.request().method() === "GET"));
      await ui.answer("alert", "ОК");
      await Promise.all(reloaded);
    } finally {
      fs.rmSync(proxy.configFile, { recursive: true });
      fs.writeFileSync(proxy.configFile, changed);
    }
  });

  it("names the field the server refuses, in Russian, and keeps the edits", async () => {
    // Only the server can tell that the directory is a file.
    const file = workstation.pkiFile("user.pem");
    await ui.fill("storageDir", file);
    const answer = browser.page.waitForResponse((r) => r.url().endsWith("/local/rest/v1/settings") && r.request().method() === "POST");
    await ui.click("Сохранить");
    const response = await answer;
    assert.equal(response.status(), 400);
    const refusal = JSON.parse(await response.text());
    assert.equal(refusal.error, "invalid-setting");
    assert.equal(refusal.field, "storageDir");
    assert.equal(await ui.message("alert"),
      "Значение поля «Каталог хранилища» не принято и настройки не сохранены. Исправьте его и сохраните ещё раз.");
    assert.equal(await ui.details(), `Не удалось сохранить настройки.\n${refusal.message}`);
    await ui.answer("alert", "ОК");
    await ui.waitForSettingProblems([`«Каталог хранилища»: прокси-сервер не принял значение (${refusal.message}).`]);
    assert.equal(await ui.value("storageDir"), file);
    assert.equal(proxy.savedConfig().storageDir, path.join(workstation.dir, "moved"));
    await ui.fill("storageDir", path.join(workstation.dir, "moved"));
  });

  it("shows the server's own message under Подробнее when the settings cannot be saved", async () => {
    // A directory in place of the file makes writing it fail on the server.
    fs.rmSync(proxy.configFile);
    fs.mkdirSync(proxy.configFile);
    try {
      const answer = browser.page.waitForResponse((r) => r.url().endsWith("/local/rest/v1/settings") && r.request().method() === "POST");
      await ui.click("Сохранить");
      const response = await answer;
      assert.equal(response.status(), 500);
      const serverMessage = (await response.text()).trim();
      assert.notEqual(serverMessage, "");
      assert.equal(await ui.message("alert"),
        "Не удалось сохранить настройки. Повторите попытку; если ошибка повторится, передайте подробности администратору.");
      assert.equal(await ui.details(), `Не удалось сохранить настройки.\n${serverMessage}`);
      await browser.screenshot("settings-error");
      await ui.answer("alert", "ОК");
    } finally {
      fs.rmSync(proxy.configFile, { recursive: true });
    }
    assert.deepEqual(browser.outsideRequests, []);
    assert.deepEqual(browser.pageErrors, []);
  });
});
