namespace vpp {
  /** One attribute of an X.500 name, such as CN=Иванов Иван Иванович. */
  export interface NameAttribute {
    type: string;
    value: string;
  }

  /**
   * An X.500 name as text. The proxy writes it most specific first ("CN=…, O=…, C=RU") and
   * quotes values with doubled quotes; names from elsewhere come root first with RFC 4514
   * backslash escapes. Both read the same here.
   */
  export class DistinguishedName {
    readonly attributes: NameAttribute[];

    constructor(readonly text: string) {
      this.attributes = DistinguishedName.parse(text);
    }

    /** The first value of an attribute type (CN, O, …), or "" when the name has none. */
    value(type: string): string {
      const wanted = type.toUpperCase();
      const found = this.attributes.find((a) => a.type === wanted);
      return found ? found.value : "";
    }

    /** The common name, or the whole text for a name without one. */
    commonName(): string {
      return this.value("CN") || this.text;
    }

    /** A person as read aloud: the common name, then the organisation when it adds anything. */
    person(): string {
      const name = this.value("CN");
      const organisation = this.value("O");
      if (!name) {
        return organisation || this.text;
      }
      return organisation && organisation !== name ? `${name}, ${organisation}` : name;
    }

    private static parse(text: string): NameAttribute[] {
      const attributes: NameAttribute[] = [];
      let i = 0;
      const skipBlanks = () => {
        while (i < text.length && /\s/.test(text[i])) {
          i++;
        }
      };
      while (i < text.length) {
        skipBlanks();
        const equals = text.indexOf("=", i);
        if (equals < 0) {
          break;
        }
        const type = text.slice(i, equals).trim().replace(/^OID\./i, "").toUpperCase();
        i = equals + 1;
        skipBlanks();
        let value = "";
        if (text[i] === '"') {
          i++;
          while (i < text.length) {
            if (text[i] === '"' && text[i + 1] === '"') {
              value += '"';
              i += 2;
            } else if (text[i] === '"') {
              i++;
              break;
            } else if (text[i] === "\\" && i + 1 < text.length) {
              value += text[i + 1];
              i += 2;
            } else {
              value += text[i++];
            }
          }
          while (i < text.length && !DistinguishedName.isSeparator(text[i])) {
            i++;
          }
        } else {
          const bytes: number[] = [];
          const flushBytes = () => {
            if (bytes.length) {
              value += new TextDecoder().decode(new Uint8Array(bytes));
              bytes.length = 0;
            }
          };
          while (i < text.length && !DistinguishedName.isSeparator(text[i])) {
            const hex = text[i] === "\\" ? /^[0-9a-fA-F]{2}/.exec(text.slice(i + 1, i + 3)) : null;
            if (hex) {
              // \XX escapes are UTF-8 bytes, so consecutive ones make one character.
              bytes.push(parseInt(hex[0], 16));
              i += 3;
              continue;
            }
            flushBytes();
            if (text[i] === "\\" && i + 1 < text.length) {
              value += text[i + 1];
              i += 2;
            } else {
              value += text[i++];
            }
          }
          flushBytes();
          value = value.trim();
        }
        if (type) {
          attributes.push({ type, value });
        }
        i++;
      }
      return attributes;
    }

    private static isSeparator(c: string): boolean {
      return c === "," || c === ";" || c === "+";
    }
  }
}
