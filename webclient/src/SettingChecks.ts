namespace vpp {
  /**
   * The checks the proxy makes of the settings it is sent, made before sending, so that the
   * user reads the reason beside the field instead of a refused save. Each answers the Russian
   * reason, or null for a value the proxy takes.
   */
  export class SettingChecks {
    /** The proxy's names of the settings as the form labels them. */
    static readonly FIELD_NAMES: { [key: string]: string } = {
      listenInterface: "Интерфейс",
      listenPort: "Порт",
      appUrl: "Адрес портала",
      "crypto.keyName": "Ключевой контейнер",
      storageDir: "Каталог хранилища",
      networkTimeoutSeconds: "Время ожидания сети"
    };

    static listenInterface(value: string): string | null {
      if (!value) {
        return "Укажите интерфейс, например localhost или 127.0.0.1.";
      }
      return /\s/.test(value) ? "Имя интерфейса не может содержать пробелы." : null;
    }

    static listenPort(value: string): string | null {
      const port = Number(value);
      return /^\d+$/.test(value) && port >= 1 && port <= 65535 ? null : "Порт — целое число от 1 до 65535.";
    }

    static appUrl(value: string): string | null {
      if (/\s/.test(value)) {
        return "Адрес портала не может содержать пробелы.";
      }
      // http and https addresses without a server name do not parse.
      let url: URL;
      try {
        url = new URL(value);
      } catch (e) {
        return "Укажите полный адрес портала, начиная с https:// или http://.";
      }
      if (url.protocol !== "https:" && url.protocol !== "http:") {
        return "Адрес портала должен начинаться с https:// или http://.";
      }
      return url.search || url.hash || url.username || url.password || /[?#@]/.test(value)
        ? "Адрес портала — только сервер и путь, без имени пользователя, «?» и «#»."
        : null;
    }
  }
}
