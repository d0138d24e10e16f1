namespace vpp {
  /** Times of the API (RFC 2822 or ISO 8601 text) as a Russian reader writes them, in local time. */
  export class DateText {
    /** "13.12.2026"; text that is no time stays as it is. */
    static day(text: string): string {
      const time = new Date(text);
      return isNaN(time.getTime()) ? text : `${DateText.two(time.getDate())}.${DateText.two(time.getMonth() + 1)}.${time.getFullYear()}`;
    }

    /** "13.12.2026 08:20:11"; text that is no time stays as it is. */
    static dayAndTime(text: string): string {
      const time = new Date(text);
      if (isNaN(time.getTime())) {
        return text;
      }
      return `${DateText.day(text)} ${DateText.two(time.getHours())}:${DateText.two(time.getMinutes())}:${DateText.two(time.getSeconds())}`;
    }

    private static two(n: number): string {
      return String(n).padStart(2, "0");
    }
  }
}
