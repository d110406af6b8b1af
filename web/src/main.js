// Starts the web instrument: the home screen for this visit's layout, the notes of its list decoded once,
// and the service worker that keeps the page playable without a connection.
import { assets, content } from './AppContent.js';
import { Environment } from './Environment.js';
import { LiveSound } from './LiveSound.js';
import { TackPianoHomeView } from './TackPianoHomeView.js';

const liveSound = new LiveSound();
liveSound.silenceUrl = assets.silence;
const isTablet = Environment.isTablet();
const home = new TackPianoHomeView(document.body, liveSound, isTablet);
const list = isTablet ? content.tabletList : content.phoneList;
requestAnimationFrame(() => performance.mark('grid-shown'));

// What a test or a curious developer may look at: the screen, the sound, and when the notes were ready.
window.tackPiano = { home, liveSound, ready: null };
home.showLoading(0, list.length);
let notesReady = 0;
const noteReady = (index) => {
  if (notesReady === 0) performance.mark('first-note-ready');
  home.noteLoaded(index);
  home.showLoading(++notesReady, list.length);
};
window.tackPiano.ready = liveSound.load(list.map((index) => [index, assets.notes[index]]), noteReady).then(
  () => {
    performance.mark('notes-ready');
    document.body.dataset.ready = 'true';
  },
  (error) => {
    document.body.dataset.ready = 'failed';
    home.showLoadError(`The notes could not be loaded: ${error.message}`);
  });

// The page's fonts (a quarter of a megabyte) never stand in the way of the notes: from the service
// worker's copy at once, over the network once the notes are in; the system's faces draw until then.
const loadFonts = () => {
  const link = document.createElement('link');
  link.rel = 'stylesheet';
  link.href = 'fonts.css';
  document.head.append(link);
};
if (navigator.serviceWorker?.controller) loadFonts();
else window.tackPiano.ready.finally(loadFonts);

// The service worker copies the whole build for offline use, the other layout's notes and the fonts
// included: on a first visit that waits until this layout's notes are in, so that it does not share a
// slow link with them.
window.tackPiano.ready.finally(() => {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js', { scope: './' }).catch(() => {
    // Without it the page still plays; it only does not start offline.
  });
});
