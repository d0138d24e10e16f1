namespace vpp {
  /** One background process in full, its error not cut off as in the table. */
  export class ProcessDetailsWindow {
    private readonly window = new qx.ui.window.Window("Фоновая операция", "icon/16/apps/utilities-system-monitor.png");

    constructor(process: ProcessInfo) {
      this.window.set({ modal: true, showMinimize: false, showMaximize: false, width: 620, height: 420 });
      this.window.setLayout(new qx.ui.layout.VBox(10));

      const fields = new qx.ui.container.Composite(new qx.ui.layout.Grid(10, 6));
      const rows: Array<[string, string]> = [
        ["Операция:", ProcessTexts.description(process)],
        ["Номер документа:", process.docNum || "ещё не известен"],
        ["Идентификатор документа:", process.documentId],
        ["Начало:", ProcessTexts.started(process)],
        ["Этап:", ProcessTexts.stage(process.stage)],
        ["Состояние:", ProcessTexts.state(process.state)]
      ];
      if (process.state === ProcessesPage.STATE_ERROR) {
        const advice = ErrorAdvice.ofMessage(process.errorMsg || "");
        if (advice) {
          rows.push(["Что делать:", advice]);
        }
        rows.push(["Ошибка:", process.errorMsg || ""]);
      }
      rows.forEach(([caption, text], row) => {
        fields.add(new qx.ui.basic.Label(caption).set({ font: "bold" }), { row, column: 0 });
        const value = new qx.ui.basic.Label(qx.bom.String.escape(text).replace(/\r?\n/g, "<br>"));
        value.set({ rich: true, wrap: true, selectable: true });
        fields.add(value, { row, column: 1 });
      });
      (fields.getLayout() as qx.ui.layout.Grid).setColumnFlex(1, 1);
      // A long error scrolls inside the window rather than pushing its buttons off the screen.
      this.window.add(new qx.ui.container.Scroll(fields), { flex: 1 });

      const close = new qx.ui.form.Button("Закрыть");
      close.addListener("execute", () => this.window.close());
      const buttons = new qx.ui.container.Composite(new qx.ui.layout.HBox(8, "right"));
      buttons.add(close);
      this.window.add(buttons);
      this.window.addListener("close", () => this.window.destroy());
    }

    open(): void {
      this.window.center();
      this.window.open();
    }
  }
}
