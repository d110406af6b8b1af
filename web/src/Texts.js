// The words of the page's own views (titles, labels, the library's), word for word as the app's views have
// them: the web tests hold every one of them to the app's sources. The recording flows' words are the
// controller's (AppTexts in AppContent.js, and what the controller asks the page to show).
export const Texts = Object.freeze({
  CANCEL: 'Cancel',
  LOAD_ERROR_PREFIX: 'Error loading the file. Message: ',
  PROGRESS_TITLE: 'Please wait',
  ALERT_TITLE: 'Alert',
  SAVE_TITLE: 'Save recording',
  NAME_PROMPT: 'Name your recording',
  NAME_FIELD: 'Name of the recording',
  LIBRARY_TITLE: 'Recordings',
  LIBRARY_EMPTY: 'No saved recordings yet. Record a performance and save it to find it here.',
  HOW_TO_PLAY: 'How to play',
  CREDITS: 'Credits',
  CREDITS_INTRO: 'TackPiano is made with the work of the people and projects below. Open one to visit its site.',
  INFORMATION: 'INFORMATION',
  NAV_GUIDE: 'Guide',
  NAV_ESSAY: 'Essay',
  NAV_CREDITS: 'Credits',
  NAV_WRITE: 'Write to us',
  CLOSE: 'Close',
  PLAY: 'Play',
  SAVE: 'Save',
  SAVE_AND_SHARE: 'Save and share',
});
