// Carries a recording's name and format from the save dialog or the library to the controller.
export class SaveEvent extends Event {
  static SAVE_FILE = 'save_file';
  static SAVE_AND_SHARE = 'save_and_share';

  constructor(type, fileName = '', fileFormat = 'mp3') {
    super(type, { bubbles: true });
    this.fileName = fileName;
    this.fileFormat = fileFormat;
  }
}
