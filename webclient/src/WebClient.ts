namespace vpp {
  /**
   * The page as a whole: a header, the settings, certificates and processes tabs, and the key
   * unlock page that the proxy opens as "#auth".
   */
  export class WebClient {
    static readonly AUTH_HASH = "#auth";
    /** Opens the settings even with the key locked: the proxy's page for an unreachable portal links it. */
    static readonly SETTINGS_HASH = "#settings";

    private readonly api = new RestClient();
    private readonly settings = new SettingsPage(this.api, () => this.openAuth());
    private readonly certificates = new CertificatesPage(this.api);
    private readonly processes = new ProcessesPage(this.api);
    private readonly auth = new AuthPage(this.api, () => this.openSettings());
    private readonly tabs = new qx.ui.tabview.TabView();
    private readonly version = new qx.ui.basic.Label();
    private readonly banner = new qx.ui.basic.Label();
    private readonly monitor = new ConnectionMonitor(this.api, this.banner, () => this.reconnected());

    constructor(root: qx.ui.root.Application) {
      const page = new qx.ui.container.Composite(new qx.ui.layout.VBox(0));
      page.add(this.header());
      this.banner.set({ rich: true, padding: 6, textColor: "text-selected", backgroundColor: "invalid" });
      this.banner.exclude();
      page.add(this.banner);

      this.tabs.setContentPadding(0);
      [this.settings.page, this.certificates.page, this.processes.page].forEach((p) => this.tabs.add(p));
      this.tabs.addListener("changeSelection", () => this.reloadSelected());
      page.add(this.tabs, { flex: 1 });
      this.auth.widget.exclude();
      page.add(this.auth.widget, { flex: 1 });
      root.add(page, { edge: 0 });

      window.addEventListener("hashchange", () => this.reloadAll());
    }

    start(): void {
      this.monitor.start();
      this.reloadAll(true);
    }

    private header(): qx.ui.container.Composite {
      const header = new qx.ui.container.Composite(new qx.ui.layout.HBox(10));
      header.set({ padding: [8, 12], backgroundColor: "background-selected" });
      header.add(new qx.ui.basic.Image("icon/32/apps/preferences-network.png"));
      header.add(new qx.ui.basic.Label("Настройки клиента портала").set({
        font: "headline", textColor: "text-selected", alignY: "middle"
      }));
      header.add(new qx.ui.core.Spacer(), { flex: 1 });
      this.version.set({ textColor: "text-selected", alignY: "middle" });
      header.add(this.version);
      return header;
    }

    /** What was shown while the proxy was away is stale: its complaints, its blank images, its data. */
    private reconnected(): void {
      MessageBox.closeConnectionErrors();
      ImageRetry.retryAll();
      this.reloadAll();
    }

    private onAuthPage(): boolean {
      return window.location.hash === WebClient.AUTH_HASH;
    }

    private openAuth(): void {
      window.location.hash = WebClient.AUTH_HASH;
    }

    private openSettings(): void {
      window.location.hash = "";
      this.tabs.setSelection([this.settings.page]);
    }

    /**
     * Everything the page shows comes afresh from the proxy: after a start, a hash change or a
     * reconnect. A start with the key locked goes to the key page, since nothing works until it
     * is unlocked; later loads do not, so that the key page's "Настройки" leads to the settings.
     */
    private reloadAll(starting = false): void {
      this.api.getText("version").then((v) => this.version.setValue(`Версия ${v}`), () => undefined);
      const auth = this.onAuthPage();
      this.auth.widget.setVisibility(auth ? "visible" : "excluded");
      this.tabs.setVisibility(auth ? "excluded" : "visible");
      if (auth) {
        this.auth.load().catch((error) => MessageBox.failure("Не удалось получить сертификат ключа.", error));
        return;
      }
      const settingsAsked = window.location.hash === WebClient.SETTINGS_HASH;
      this.settings.load()
        .then((answer) => {
          if (starting && !settingsAsked && !answer.initial && answer.keyUnlocked === false && this.settings.hasKey()) {
            this.openAuth();
            return;
          }
          if (answer.initial || settingsAsked) {
            this.tabs.setSelection([this.settings.page]);
          }
          this.reloadSelected();
        })
        .catch((error) => MessageBox.failure("Не удалось загрузить настройки.", error));
    }

    private reloadSelected(): void {
      const selected = this.tabs.getSelection()[0];
      if (selected === this.certificates.page) {
        this.certificates.reload();
      } else if (selected === this.processes.page) {
        this.processes.reload();
      }
    }
  }
}
