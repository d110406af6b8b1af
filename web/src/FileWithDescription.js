// One saved recording with the texts the library shows: its name without ".mp3", its date and its size, as
// the app's controller writes them (the compiled LibraryTexts); the page hands in its language's digit
// group separator and the date in local time.
export class FileWithDescription {
  static #groupSeparator;
  /** The digit group separator of the browser's language ('' where it groups none). */
  static groupSeparator() {
    FileWithDescription.#groupSeparator ??= FileWithDescription.groupSeparatorFor(globalThis.navigator?.language);
    return FileWithDescription.#groupSeparator;
  }

  /**
   * The separator `language` groups whole numbers with. A tag the browser cannot take (WebKit under LANG=C
   * reports "C", which Intl refuses) falls back to the browser's default language, and that to English.
   */
  static groupSeparatorFor(language) {
    return FileWithDescription.numberFormatFor(language).formatToParts(1234567).find((p) => p.type === 'group')?.value ?? '';
  }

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

  /** `file`: a library entry ({ fileName, size, created }); `texts`: the controller that writes the texts. */
  constructor(file, texts) {
    this.file = file.fileName;
    this.name = texts.listedName(file.fileName);
    this.fileSize = texts.sizeText(file.size, FileWithDescription.groupSeparator());
    const date = new Date(file.created);
    this.fileDate = Number.isNaN(date.getTime()) ? '' : texts.dateText(date.getFullYear(), date.getMonth() + 1, date.getDate());
  }

  get stats() {
    return `${this.fileDate}  ${this.fileSize}`;
  }
}
