// Shapes of the local REST API's answers and bodies.
namespace vpp {
  export interface Certificate {
    serialNumber: string;
    serialNumberHex: string;
    subjectName: string;
    issuerName: string;
    validFrom: string;
    validTo: string;
    issuerCertificate?: Certificate;
    /** In the preview of a file: the certificate is in the trust store or the CA store already. */
    stored?: boolean;
  }

  /** The answer of crypto/certificates/blob: the file's leaf, with every certificate of the file. */
  export interface CertificateFileContent extends Certificate {
    certificates?: Certificate[];
  }

  export interface CertificateLists {
    reg: Certificate[];
    ca: Certificate[];
  }

  export interface KeyContainer {
    id: string;
    name: string;
  }

  /** The answer of crypto/keys/import: the new container with the certificate of its key. */
  export interface ImportedKey extends KeyContainer {
    certificate: Certificate;
  }

  export interface Settings {
    listenInterface: string;
    listenPort: number;
    appUrl: string;
    crypto: { keyName: string };
    storageDir?: string;
  }

  export interface SettingsAnswer {
    initial: boolean;
    settings: Settings;
    keyUnlocked?: boolean;
  }

  export interface ProcessInfo {
    processId: string;
    desc: string;
    state: number;
    stage: string;
    errorMsg?: string;
    documentId: string;
    /** ISO 8601 UTC time the process started. */
    started?: string;
    /** The document's number, once the proxy knows it. */
    docNum?: string;
  }
}
