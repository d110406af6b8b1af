// What every engine's page reports to the test as a failure: uncaught errors, unhandled rejections,
// console errors and breaches of the server's content policy, kept in the page in `window.__tackErrors`
// (installed before the page's own scripts where the driver can, right after each load where it cannot).
export function watchErrors() {
  if (window.__tackErrors) return;
  const errors = [];
  window.__tackErrors = errors;
  const text = (value) => (value instanceof Error ? `${value.name}: ${value.message}` : String(value));
  window.addEventListener('error', (e) => errors.push(`uncaught ${text(e.error ?? e.message)}`));
  window.addEventListener('unhandledrejection', (e) => errors.push(`unhandled rejection: ${text(e.reason)}`));
  document.addEventListener('securitypolicyviolation', (e) => errors.push(`content policy: ${e.violatedDirective} ${e.blockedURI}`));
  const consoleError = console.error;
  console.error = (...args) => {
    errors.push(`console error: ${args.map(text).join(' ')}`);
    consoleError.apply(console, args);
  };
}

export function takeErrors() {
  const errors = window.__tackErrors ?? [];
  return errors.splice(0, errors.length);
}
