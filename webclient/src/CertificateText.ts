namespace vpp {
  /** How certificate fields read on the page. */
  export class CertificateText {
    static readonly ALREADY_STORED = "Сертификат уже есть в хранилище.";

    /** The common name of a distinguished name, or the whole name when it has none. */
    static commonName(distinguishedName: string): string {
      return new DistinguishedName(distinguishedName).commonName();
    }

    /** An owner as a person reads it: common name, then organisation. */
    static owner(distinguishedName: string): string {
      return new DistinguishedName(distinguishedName).person();
    }

    /** Markup of a name as read, with the whole X.500 name under it in grey. */
    static nameWithWhole(readable: string, whole: string): string {
      const escape = (text: string) => qx.bom.String.escape(text);
      return readable === whole ? escape(whole) : `<span>${escape(readable)}</span><br><span style="color:#777">${escape(whole)}</span>`;
    }

    static validity(certificate: Certificate): string {
      return `с ${DateText.day(certificate.validFrom)} по ${DateText.day(certificate.validTo)}`;
    }

    /** Why a certificate cannot be used today, or null while it is valid. */
    static validityProblem(certificate: Certificate, now: Date): string | null {
      const from = new Date(certificate.validFrom);
      const to = new Date(certificate.validTo);
      if (!isNaN(to.getTime()) && now > to) {
        return `Срок действия сертификата истёк ${DateText.day(certificate.validTo)}.`;
      }
      if (!isNaN(from.getTime()) && now < from) {
        return `Сертификат ещё не действует: срок начнётся ${DateText.day(certificate.validFrom)}.`;
      }
      return null;
    }

    /** Serial numbers are decimal texts longer than a double holds, so they compare as decimals. */
    static compareSerials(a: string, b: string): number {
      try {
        return new Big(a).cmp(new Big(b));
      } catch (e) {
        return a < b ? -1 : a > b ? 1 : 0;
      }
    }

    /** The chain that the API nests from the leaf down, listed from the root to the leaf. */
    static chainFromRoot(leaf: Certificate): Certificate[] {
      const chain: Certificate[] = [];
      for (let c: Certificate | undefined = leaf; c; c = c.issuerCertificate) {
        chain.unshift(c);
      }
      return chain;
    }
  }
}
