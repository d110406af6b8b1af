// One saved recording with the texts the library shows: its name without ".mp3", its date (MM/DD/YYYY in
// local time) and its size (kilobytes rounded up, "K"; past 1024 kilobytes, megabytes rounded up, "MB").
const KILOBYTE = 1024;
const divideRoundingUp = (value, by) => Math.floor((value + by - 1) / by);

export class FileWithDescription {
  static sizeText(bytes, numberFormat) {
    const kilobytes = divideRoundingUp(Math.max(0, bytes), KILOBYTE);
    if (kilobytes > KILOBYTE) return `${numberFormat.format(divideRoundingUp(kilobytes, KILOBYTE))}MB`;
    return `${numberFormat.format(kilobytes)}K`;
  }

  static dateText(time) {
    const date = new Date(time);
    if (Number.isNaN(date.getTime())) return '';
    const two = (n) => String(n).padStart(2, '0');
    return `${two(date.getMonth() + 1)}/${two(date.getDate())}/${String(date.getFullYear()).padStart(4, '0')}`;
  }

  static #numberFormat;
  /** The number formatter of the browser's language: whole numbers, grouped as that language groups. */
  static numberFormat() {
    FileWithDescription.#numberFormat ??= FileWithDescription.numberFormatFor(globalThis.navigator?.language);
    return FileWithDescription.#numberFormat;
  }

  /**
   * Whole numbers as `language` groups them. A tag the browser cannot take (WebKit under LANG=C reports
   * "C", which Intl refuses) falls back to the browser's default language, and that to English.
   */
  static numberFormatFor(language) {
    const options = { maximumFractionDigits: 0 };
    for (const tag of [language, undefined]) {
      try {
        return new Intl.NumberFormat(tag, options);
      } catch (error) {
        if (!(error instanceof RangeError)) throw error;
      }
    }
    return new Intl.NumberFormat('en', options);
  }

  /** `file`: a library entry ({ fileName, size, created }). */
  constructor(file) {
    this.file = file.fileName;
    this.name = file.fileName.slice(0, -4);
    this.fileSize = FileWithDescription.sizeText(file.size, FileWithDescription.numberFormat());
    this.fileDate = FileWithDescription.dateText(file.created);
  }

  get stats() {
    return `${this.fileDate}  ${this.fileSize}`;
  }
}
