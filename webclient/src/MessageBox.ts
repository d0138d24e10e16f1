namespace vpp {
  type MessageKind = "error" | "warning" | "information";

  /** Modal message and question windows of the page. */
  export class MessageBox {
    /** Open windows about a proxy that did not answer; they are moot once it answers again. */
    private static readonly connectionErrors = new Set<qx.ui.window.Window>();

    static error(text: string): Promise<void> {
      return MessageBox.show("error", "Ошибка", text, ["ОК"]).then(() => undefined);
    }

    /**
     * A failed operation: one sentence of what happened and what to do, and what did not work
     * with the server's own message under "Подробнее" for whoever helps the user.
     */
    static failure(what: string, error: unknown): Promise<void> {
      const advice = ErrorAdvice.of(error) || `${what} Повторите попытку; если ошибка повторится, передайте подробности администратору.`;
      const connection = error instanceof RestError && error.status === 0;
      return MessageBox.show("error", "Ошибка", advice, ["ОК"], `${what}\n${errorText(error)}`, connection)
        .then(() => undefined);
    }

    /** Closes the error windows that only said the proxy could not be reached. */
    static closeConnectionErrors(): void {
      Array.from(MessageBox.connectionErrors).forEach((window) => window.close());
    }

    static information(text: string): Promise<void> {
      return MessageBox.show("information", "Сообщение", text, ["ОК"]).then(() => undefined);
    }

    /** Resolves true when the user answers yes; closing the window counts as no. */
    static confirm(text: string): Promise<boolean> {
      return MessageBox.show("warning", "Подтверждение", text, ["Да", "Нет"]).then((index) => index === 0);
    }

    /** Resolves with the index of the button pressed, or the last index when the window is closed. */
    private static show(kind: MessageKind, caption: string, text: string, buttons: string[],
      details?: string, aboutConnection = false): Promise<number> {
      return new Promise<number>((resolve) => {
        const window = new qx.ui.window.Window(caption, `resource/icon/16/dialog/${kind}.png`);
        window.set({ modal: true, showMinimize: false, showMaximize: false, allowMaximize: false, resizable: false });
        window.setLayout(new qx.ui.layout.VBox(12));

        const body = new qx.ui.container.Composite(new qx.ui.layout.HBox(12));
        body.add(new qx.ui.basic.Image(`resource/icon/32/dialog/${kind}.png`));
        const message = new qx.ui.basic.Label(MessageBox.toHtml(text));
        message.set({ rich: true, wrap: true, maxWidth: 480, selectable: true });
        message.getContentElement().setAttribute("role", kind === "error" ? "alert" : "status");
        const texts = new qx.ui.container.Composite(new qx.ui.layout.VBox(8));
        texts.add(message);
        if (details) {
          texts.add(MessageBox.detailsExpander(details));
        }
        body.add(texts, { flex: 1 });
        window.add(body);

        let answer = buttons.length - 1;
        const row = new qx.ui.container.Composite(new qx.ui.layout.HBox(8, "right"));
        buttons.forEach((label, index) => {
          const button = new qx.ui.form.Button(label);
          button.setMinWidth(80);
          button.addListener("execute", () => {
            answer = index;
            window.close();
          });
          row.add(button);
        });
        window.add(row);

        if (aboutConnection) {
          MessageBox.connectionErrors.add(window);
        }
        window.addListener("close", () => {
          MessageBox.connectionErrors.delete(window);
          resolve(answer);
          window.destroy();
        });
        window.center();
        window.open();
        (row.getChildren()[0] as qx.ui.form.Button).focus();
      });
    }

    /** The technical text stays hidden until asked for, and then shows whole. */
    private static detailsExpander(details: string): qx.ui.container.Composite {
      const expander = new qx.ui.container.Composite(new qx.ui.layout.VBox(4));
      const toggle = new qx.ui.form.ToggleButton("Подробнее", "icon/16/actions/go-down.png");
      toggle.setAllowGrowX(false);
      const text = new qx.ui.basic.Label(MessageBox.toHtml(details));
      text.set({ rich: true, wrap: true, maxWidth: 480, selectable: true, textColor: "text-disabled" });
      text.getContentElement().setAttribute("data-role", "details");
      text.exclude();
      toggle.addListener("changeValue", (e: qx.event.type.Data) => {
        const open = e.getData() as boolean;
        text.setVisibility(open ? "visible" : "excluded");
        toggle.setIcon(open ? "icon/16/actions/go-up.png" : "icon/16/actions/go-down.png");
      });
      expander.add(toggle);
      expander.add(text);
      return expander;
    }

    private static toHtml(text: string): string {
      return qx.bom.String.escape(text).replace(/\r?\n/g, "<br>");
    }
  }
}
