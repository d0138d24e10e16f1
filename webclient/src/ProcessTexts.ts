namespace vpp {
  /**
   * Russian texts of the background processes. The proxy describes them in English, the same
   * texts the portal's page reads; a text not known here is shown as the proxy wrote it.
   */
  export class ProcessTexts {
    /** Descriptions name the document by its id, which says nothing to a person. */
    private static readonly DESCRIPTIONS: Array<[RegExp, string]> = [
      [/^Send document # /, "Отправка документа"],
      [/^Receive document # /, "Получение документа"]
    ];

    private static readonly STAGES: { [stage: string]: string } = {
      "Update draft from server": "Обновление черновика с портала",
      "Sign draft": "Подписание документа",
      "Send signs": "Отправка подписей",
      "Send signed document": "Отправка подписанного документа",
      "Document sent": "Документ отправлен",
      "Receive document from server": "Получение документа с портала",
      "Verify sign": "Проверка подписи",
      "Update sign state": "Обновление состояния подписи",
      "Document received": "Документ получен"
    };

    private static readonly STATES = ["Ожидает", "Выполняется", "Ошибка", "Завершён"];

    /** What the process does, with the document's number once the proxy knows it. */
    static description(process: ProcessInfo): string {
      const known = ProcessTexts.DESCRIPTIONS.find(([pattern]) => pattern.test(process.desc));
      if (!known) {
        return process.desc;
      }
      return process.docNum ? `${known[1]} № ${process.docNum}` : known[1];
    }

    static stage(stage: string): string {
      return ProcessTexts.STAGES[stage] || stage;
    }

    static state(state: number): string {
      return ProcessTexts.STATES[state] || String(state);
    }

    /** The start as local date and time. */
    static started(process: ProcessInfo): string {
      return process.started ? DateText.dayAndTime(process.started) : "";
    }
  }
}
