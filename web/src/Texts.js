// The app's own words for what the page shows and sends, word for word: the web tests hold every one of
// them to the app's sources, so the two cannot drift apart.
export const Texts = Object.freeze({
  RENDERING: 'Rendering',
  CONVERTING: 'Converting to mp3',
  NO_CONNECTION: 'An internet connection is required in order to share.',
  STILL_SAVING: 'Please wait: the recording is still being saved.',
  STILL_SHARING: 'Please wait: a recording is still being shared. Try again when its upload has ended.',
  ERROR_PREFIX: 'Error: ',
  UPLOADING: 'Uploading',
  UPLOAD_COMPLETE: 'Upload complete',
  UPLOAD_CANCELLED: 'Upload cancelled',
  UPLOAD_ERROR: 'Error',
  CONNECTIVITY: 'There was a connectivity problem. Please check settings.',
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

// The sharing server's pages and the upload's file field, as the app sends them.
export const ServerPaths = Object.freeze({
  UPLOAD: '/dorovizeZirud/tackupload.cfm',
  SHARE: '/dorovizeZirud/tpShare.cfm',
  FILE_FIELD: 'Filedata',
});
