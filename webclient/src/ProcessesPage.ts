namespace vpp {
  /** Background processes of the proxy; the list refreshes by itself while any of them waits or runs. */
  export class ProcessesPage {
    static readonly STATE_ERROR = 2;
    private static readonly POLL_MS = 1000;
    private static readonly PROCESS_COLUMN = 5;

    readonly page: qx.ui.tabview.Page;

    private readonly model = new qx.ui.table.model.Simple();
    private readonly table: qx.ui.table.Table;
    private readonly summary = new qx.ui.basic.Label();
    private poll: number | undefined;

    constructor(private readonly api: RestClient) {
      this.page = new qx.ui.tabview.Page("Фоновые операции", "icon/16/apps/utilities-system-monitor.png");
      this.page.setLayout(new qx.ui.layout.VBox(8));
      this.page.setPadding(8);

      const toolbar = new qx.ui.toolbar.ToolBar();
      const refresh = new qx.ui.toolbar.Button("Обновить", "icon/22/actions/view-refresh.png");
      refresh.addListener("execute", () => this.reload());
      const clear = new qx.ui.toolbar.Button("Очистить завершённые", "icon/22/actions/edit-clear.png");
      clear.addListener("execute", () => this.clearFinished());
      const details = new qx.ui.toolbar.Button("Подробности…", "resource/icon/16/actions/view.png");
      details.addListener("execute", () => this.showDetails());
      toolbar.add(refresh);
      toolbar.add(clear);
      toolbar.add(details);
      this.page.add(toolbar);

      this.model.setColumns(["Операция", "Начало", "Этап", "Состояние", "Ошибка", ""],
        ["desc", "started", "stage", "state", "error", "process"]);
      this.table = new qx.ui.table.Table(this.model);
      this.table.set({ statusBarVisible: false, columnVisibilityButtonVisible: false });
      this.table.getSelectionModel().setSelectionMode(qx.ui.table.selection.Model.SINGLE_SELECTION);
      (this.table.getTableColumnModel() as qx.ui.table.columnmodel.Basic).setColumnVisible(ProcessesPage.PROCESS_COLUMN, false);
      [260, 150, 220, 100, 300].forEach((width, column) => this.table.setColumnWidth(column, width));
      this.table.addListener("cellDbltap", () => this.showDetails());
      this.page.add(this.table, { flex: 1 });
      this.page.add(this.summary);
    }

    load(): Promise<void> {
      window.clearTimeout(this.poll);
      this.poll = undefined;
      return this.api.getJson<ProcessInfo[]>("processes").then((processes) => {
        this.model.setData(processes.map((p) => [
          ProcessTexts.description(p),
          ProcessTexts.started(p),
          ProcessTexts.stage(p.stage),
          ProcessTexts.state(p.state),
          p.state === ProcessesPage.STATE_ERROR ? ErrorAdvice.ofMessage(p.errorMsg || "") || p.errorMsg || "" : "",
          p
        ]));
        const active = processes.filter((p) => p.state === 0 || p.state === 1).length;
        this.summary.setValue(processes.length === 0
          ? "Фоновых операций нет."
          : `Всего операций: ${processes.length}, выполняется или ожидает: ${active}.`);
        if (active > 0) {
          this.poll = window.setTimeout(() => this.reload(), ProcessesPage.POLL_MS);
        }
      });
    }

    reload(): void {
      this.load().catch((error) => MessageBox.failure("Не удалось получить список фоновых операций.", error));
    }

    /** The error in full, which the table's column cuts off. */
    private showDetails(): void {
      const ranges = this.table.getSelectionModel().getSelectedRanges();
      const row = ranges.length ? (this.model.getRowData(ranges[0].minIndex) as unknown[]) : null;
      if (!row) {
        MessageBox.information("Выберите операцию в списке.");
        return;
      }
      new ProcessDetailsWindow(row[ProcessesPage.PROCESS_COLUMN] as ProcessInfo).open();
    }

    private clearFinished(): void {
      this.api.postJson("processes/clear", null)
        .then(() => this.load())
        .catch((error) => MessageBox.failure("Не удалось очистить список фоновых операций.", error));
    }
  }
}
