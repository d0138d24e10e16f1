namespace vpp {
  /** The proxy's settings: where it listens, the portal, the key container and the storage. */
  export class SettingsPage {
    readonly page: qx.ui.tabview.Page;

    private readonly firstStartHint = new qx.ui.basic.Label(
      "Прокси-сервер запущен впервые. Проверьте параметры подключения, выберите ключевой контейнер и сохраните настройки."
    );
    private readonly listenInterface = new qx.ui.form.TextField();
    private readonly listenPort = new qx.ui.form.TextField();
    private readonly appUrl = new qx.ui.form.TextField();
    private readonly keyName = new qx.ui.form.SelectBox();
    private readonly keysProblem = new qx.ui.basic.Label();
    private readonly storageDir = new qx.ui.form.TextField();
    private readonly form = new qx.ui.form.Form();
    private readonly problems = new qx.ui.basic.Label();
    private readonly checks: Array<[qx.ui.form.TextField, (value: string) => string | null]> = [
      [this.listenInterface, SettingChecks.listenInterface],
      [this.listenPort, SettingChecks.listenPort],
      [this.appUrl, SettingChecks.appUrl]
    ];
    private saved: Settings | undefined;
    private keys: KeyContainer[] = [];

    constructor(private readonly api: RestClient, private readonly openAuth: () => void) {
      this.page = new qx.ui.tabview.Page("Настройки", "icon/16/categories/system.png");
      this.page.setLayout(new qx.ui.layout.VBox(12));
      this.page.setPadding(16);

      this.firstStartHint.set({ rich: true, wrap: true, textColor: "text-selected", backgroundColor: "background-selected", padding: 8 });
      this.firstStartHint.exclude();
      this.page.add(this.firstStartHint);

      this.listenInterface.setRequired(true);
      this.listenPort.setRequired(true);
      this.appUrl.setRequired(true);
      this.appUrl.setPlaceholder("https://адрес-портала:порт");
      this.storageDir.setPlaceholder("по умолчанию: каталог storage рядом с файлом настроек");
      // A field is checked as soon as the user leaves it, and all of them before saving.
      this.checks.forEach(([field]) => field.addListener("changeValue", () => this.check()));
      nameInput(this.listenInterface, "listenInterface");
      nameInput(this.listenPort, "listenPort");
      nameInput(this.appUrl, "appUrl");
      nameInput(this.storageDir, "storageDir");

      this.form.addGroupHeader("Локальный сервер");
      this.form.add(this.listenInterface, "Интерфейс", undefined, "listenInterface");
      this.form.add(this.listenPort, "Порт", undefined, "listenPort");
      this.form.addGroupHeader("Портал");
      this.form.add(this.appUrl, "Адрес портала", undefined, "appUrl");
      this.form.addGroupHeader("Ключ и хранилище");
      this.form.add(this.keyName, "Ключевой контейнер", undefined, "keyName");
      this.form.add(this.storageDir, "Каталог хранилища", undefined, "storageDir");
      const renderer = new qx.ui.form.renderer.Single(this.form);
      renderer.setMaxWidth(640);
      this.page.add(renderer);

      this.problems.set({ rich: true, wrap: true, textColor: "invalid", font: "bold", maxWidth: 640 });
      this.problems.getContentElement().setAttribute("data-role", "setting-problems");
      this.problems.exclude();
      this.page.add(this.problems);

      this.keysProblem.set({ rich: true, wrap: true, textColor: "invalid", maxWidth: 640 });
      this.keysProblem.exclude();
      this.page.add(this.keysProblem);

      const importKey = new qx.ui.form.Button("Импорт ключа из файла PKCS#12…", "icon/16/actions/document-open.png");
      importKey.setAllowGrowX(false);
      importKey.addListener("execute", () => new KeyImportWindow(this.api, (name) => this.showImportedKey(name)).open());
      this.page.add(importKey);

      const buttons = new qx.ui.container.Composite(new qx.ui.layout.HBox(8));
      const save = new qx.ui.form.Button("Сохранить", "icon/16/actions/document-save.png");
      save.addListener("execute", () => this.save());
      const revert = new qx.ui.form.Button("Отменить изменения", "icon/16/actions/edit-undo.png");
      revert.addListener("execute", () => this.reload());
      buttons.add(save);
      buttons.add(revert);
      this.page.add(buttons);
    }

    /** Loads the settings and the key list; resolves with the proxy's answer. */
    load(): Promise<SettingsAnswer> {
      const keys = this.api.getJson<KeyContainer[]>("crypto/keys").then(
        (list) => {
          this.keysProblem.exclude();
          return list;
        },
        (error) => {
          const why = ErrorAdvice.of(error) || errorText(error);
          this.keysProblem.setValue(qx.bom.String.escape(`Не удалось получить список ключевых контейнеров. ${why}`));
          this.keysProblem.show();
          return [] as KeyContainer[];
        }
      );
      return Promise.all([this.api.getJson<SettingsAnswer>("settings"), keys]).then(([answer, list]) => {
        this.keys = list;
        this.show(answer.settings, list);
        this.firstStartHint.setVisibility(answer.initial ? "visible" : "excluded");
        return answer;
      });
    }

    /** Whether the proxy has a key to work with: the configured container, or any for an empty choice. */
    hasKey(): boolean {
      const configured = this.saved && this.saved.crypto ? this.saved.crypto.keyName : "";
      return configured ? this.keys.some((key) => key.id === configured) : this.keys.length > 0;
    }

    private reload(): void {
      this.load().catch((error) => MessageBox.failure("Не удалось загрузить настройки.", error));
    }

    private show(settings: Settings, keys: KeyContainer[]): void {
      this.saved = settings;
      this.listenInterface.setValue(settings.listenInterface);
      this.listenPort.setValue(String(settings.listenPort));
      this.appUrl.setValue(settings.appUrl);
      this.storageDir.setValue(settings.storageDir || "");

      this.showKeys(keys, settings.crypto ? settings.crypto.keyName : "");
      this.checks.forEach(([field]) => field.setValid(true));
      this.problems.exclude();
    }

    private showKeys(keys: KeyContainer[], chosen: string): void {
      const configured = this.saved && this.saved.crypto ? this.saved.crypto.keyName : "";
      this.keyName.removeAll();
      this.keyName.add(new qx.ui.form.ListItem("(первый найденный)", null, ""));
      keys.forEach((key) => this.keyName.add(new qx.ui.form.ListItem(key.name, null, key.id)));
      // A configured container that is not on this workstation stays selectable, so saving
      // other settings does not silently drop it.
      if (configured && !keys.some((key) => key.id === configured)) {
        this.keyName.add(new qx.ui.form.ListItem(`${configured} (не найден)`, null, configured));
      }
      this.keyName.setModelSelection([chosen]);
    }

    /** The list gets the new container, which becomes the choice; the rest of the form stays as edited. */
    private showImportedKey(name: string): void {
      this.api.getJson<KeyContainer[]>("crypto/keys")
        .then((keys) => this.showKeys(keys, name))
        .catch((error) => MessageBox.failure("Не удалось получить список ключевых контейнеров.", error));
    }

    /** Marks every field the proxy would refuse and lists the reasons; true when there is none. */
    private check(): boolean {
      const reasons: string[] = [];
      this.checks.forEach(([field, check]) => {
        const reason = check((field.getValue() || "").trim());
        field.setInvalidMessage(reason || "");
        field.setValid(!reason);
        if (reason) {
          reasons.push(reason);
        }
      });
      this.showProblems(reasons);
      return reasons.length === 0;
    }

    private showProblems(reasons: string[]): void {
      this.problems.setValue(reasons.map((reason) => qx.bom.String.escape(reason)).join("<br>"));
      this.problems.setVisibility(reasons.length ? "visible" : "excluded");
    }

    private save(): void {
      if (!this.check()) {
        return;
      }
      const settings = this.edited();
      const before = this.saved;
      const keyChanged = !!before && (before.crypto ? before.crypto.keyName : "") !== settings.crypto.keyName;
      const asked = keyChanged
        ? MessageBox.confirm("После смены ключа его нужно будет разблокировать заново: прокси-сервер запросит пароль нового ключа. Сохранить настройки?")
        : Promise.resolve(true);
      asked.then((yes) => {
        if (yes) {
          this.send(settings, keyChanged);
        }
      });
    }

    private send(settings: Settings, keyChanged: boolean): void {
      const before = this.saved;
      const restartNeeded = !!before &&
        (before.listenInterface !== settings.listenInterface || before.listenPort !== settings.listenPort);
      ProgressDialog.during("Сохранение настроек…", this.api.postJson("settings", settings))
        .then(() => this.load())
        .then((answer) => {
          const locked = keyChanged && answer.keyUnlocked === false && this.hasKey();
          return MessageBox.information(restartNeeded
            ? "Настройки сохранены. Новые интерфейс и порт начнут действовать после перезапуска прокси-сервера."
            : locked ? "Настройки сохранены. Разблокируйте новый ключ: введите его пароль." : "Настройки сохранены.")
            .then(() => {
              if (locked) {
                this.openAuth();
              }
            });
        })
        .catch((error) => {
          if (error instanceof RestError && error.code === "invalid-setting") {
            // Nothing was saved: the user's edits stay, with the refused field marked.
            this.markRefused(error);
            return MessageBox.failure("Не удалось сохранить настройки.", error);
          }
          // A failed engine start still leaves the settings saved, so the form shows what is stored now.
          return MessageBox.failure("Не удалось сохранить настройки.", error).then(() => this.reload());
        });
    }

    private markRefused(error: RestError): void {
      const fields: { [key: string]: qx.ui.form.AbstractField } = {
        listenInterface: this.listenInterface, listenPort: this.listenPort, appUrl: this.appUrl, storageDir: this.storageDir
      };
      const field = fields[error.field || ""];
      if (field) {
        field.setInvalidMessage(error.message);
        field.setValid(false);
      }
      const name = SettingChecks.FIELD_NAMES[error.field || ""] || error.field || "";
      this.showProblems([`«${name}»: прокси-сервер не принял значение (${error.message}).`]);
    }

    private edited(): Settings {
      const selected = this.keyName.getModelSelection().getItem(0);
      const settings: Settings = {
        listenInterface: this.listenInterface.getValue().trim(),
        listenPort: Number(this.listenPort.getValue().trim()),
        appUrl: this.appUrl.getValue().trim(),
        crypto: { keyName: selected || "" }
      };
      const storageDir = (this.storageDir.getValue() || "").trim();
      if (storageDir) {
        settings.storageDir = storageDir;
      }
      return settings;
    }
  }
}
