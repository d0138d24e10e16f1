namespace vpp {
  /** The fields of one certificate of a file before it is imported, with what speaks against it. */
  export class CertificatePreview {
    readonly widget = new qx.ui.container.Composite(new qx.ui.layout.Grid(10, 4));

    constructor(certificate: Certificate, now: Date) {
      const rows: Array<[string, string]> = [
        ["Владелец:", CertificateText.nameWithWhole(CertificateText.owner(certificate.subjectName), certificate.subjectName)],
        ["Издатель:", CertificateText.nameWithWhole(CertificateText.commonName(certificate.issuerName), certificate.issuerName)],
        ["Действителен:", qx.bom.String.escape(CertificateText.validity(certificate))],
        ["Серийный номер:", qx.bom.String.escape(certificate.serialNumber)]
      ];
      // What speaks against the certificate comes first, where it is read before the fields.
      const problem = CertificateText.validityProblem(certificate, now);
      if (problem) {
        this.addNote(problem, "invalid");
      }
      if (certificate.stored) {
        this.addNote(CertificateText.ALREADY_STORED, "text-disabled");
      }
      rows.forEach(([caption, html]) => {
        const row = this.nextRow();
        this.widget.add(new qx.ui.basic.Label(caption).set({ font: "bold" }), { row, column: 0 });
        this.widget.add(new qx.ui.basic.Label(html).set({ rich: true, wrap: true, selectable: true }), { row, column: 1 });
      });
      (this.widget.getLayout() as qx.ui.layout.Grid).setColumnFlex(1, 1);
    }

    private addNote(text: string, color: string): void {
      this.widget.add(new qx.ui.basic.Label(text).set({ textColor: color, font: "bold", rich: true, wrap: true }),
        { row: this.nextRow(), column: 0, colSpan: 2 });
    }

    private nextRow(): number {
      return (this.widget.getLayout() as qx.ui.layout.Grid).getRowCount();
    }
  }
}
