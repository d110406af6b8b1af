// The flat dark panel every popup is drawn on: its header picture and title on top, its content below.
import { Icons } from './Icons.js';

export function makePopupFrame(title, headerImage, className) {
  const element = document.createElement('section');
  element.className = `popup ${className}`;
  element.setAttribute('role', 'dialog');
  element.setAttribute('aria-label', title);
  const header = document.createElement('header');
  header.setAttribute('role', 'none'); // the dialog's own top, not the page's banner
  const picture = document.createElement('img');
  picture.alt = '';
  picture.src = Icons.url(headerImage);
  const heading = document.createElement('h2');
  heading.textContent = title;
  header.append(picture, heading);
  const body = document.createElement('div');
  body.className = 'popup-body';
  element.append(header, body);
  return { element, header, heading, body };
}
