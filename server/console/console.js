// The operator's console. Everything a request holds comes from a public form, so it reaches the page
// through textContent only: nothing from the server is ever parsed as HTML.
'use strict';

// `shown` numbers the views asked for: an answer to an older one that arrives late is dropped.
// `current` is the request on screen, or null while none is loaded: no decision can be sent without it.
const state = {
  csrf: '', operator: null, enrol: false, reEnrol: false, current: null, shown: 0, view: '', pages: 1, auditPages: 1,
  configText: null, checkedText: null, resetName: '',
};

const SECTIONS = ['signin', 'enrol', 'queue', 'detail', 'audit', 'operators', 'config', 'account'];
const QUEUE_DEFAULTS = { q: '', status: 'all', from: '', to: '', min: '', max: '', signs: '', covered: '',
  sort: 'id', order: 'desc', size: '25', page: '1' };
const AUDIT_DEFAULTS = { who: '', action: '', request: '', from: '', to: '', page: '1' };
const AUDIT_ACTIONS = ['signin', 'signin-failed', 'signout', 'status', 'reveal-account', 'export', 'config',
  'config-rollback', 'operator-add', 'operator-change', 'operator-disable', 'operator-enable', 'operator-reset',
  'totp-enrolled', 'password-changed'];
// Text columns read best from A, numbers and dates from the largest or newest.
const ASCENDING_FIRST = new Set(['email', 'payment_system', 'status', 'covered']);
const MAX_DIFF_LINES = 1500;

function $(id) { return document.getElementById(id); }

function el(tag, text, className) {
  const e = document.createElement(tag);
  if (text !== undefined && text !== null) e.textContent = String(text);
  if (className) e.className = className;
  return e;
}

function show(id, visible) { $(id).hidden = !visible; }

function say(id, text, ok) {
  const e = $(id);
  e.textContent = text || '';
  e.classList.toggle('ok', !!ok);
  e.hidden = !text && e.classList.contains('message') && e.getAttribute('role') === 'alert';
}

function plural(n, one, many) { return n + ' ' + (Number(n) === 1 ? one : many); }

// "EUR/EUR" names one currency twice (the money's and the price table's); say it once.
function currencyText(currency) {
  const parts = String(currency || '').split('/').filter((p) => p);
  return parts.length > 0 && parts.every((p) => p === parts[0]) ? parts[0] : String(currency || '');
}

// What a failed call means to the operator and what to do about it.
function failure(what, r) {
  const why = r.data.error || (r.status ? 'the server answered ' + r.status : 'no answer');
  let todo = '';
  if (r.status === 0) todo = 'Check the network and that the server runs, then try again.';
  else if (r.status === 503 || r.status === 502 || r.status === 504) todo = 'Try again in a moment.';
  else if (r.status >= 500) todo = 'Try again; if it keeps failing, read the server\'s log.';
  else if (r.status === 403 && !r.data.enrol) todo = 'Ask an admin if you need to do this.';
  else if (r.status === 404) todo = 'Check the address, or go back to the list.';
  else if (r.status === 400 || r.status === 413) todo = 'Correct it and try again.';
  // The server's own text may already say what to do.
  if (/try again/i.test(why)) todo = '';
  return what + ': ' + why + '.' + (todo ? ' ' + todo : '');
}

async function api(method, path, body, raw) {
  const options = { method, headers: {}, credentials: 'same-origin' };
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = raw ? body : JSON.stringify(body);
  }
  if (method !== 'GET' && state.csrf) options.headers['X-CSRF-Token'] = state.csrf;
  let response;
  try {
    response = await fetch('/console/api/' + path, options);
  } catch (e) {
    return { status: 0, data: { error: 'the server cannot be reached' } };
  }
  let data = null;
  try { data = await response.json(); } catch (e) { data = null; }
  if (!data || typeof data !== 'object') data = {};
  if (response.status === 401 && path !== 'signin' && path !== 'session') signedOut('Your session has ended: sign in again.', true);
  return { status: response.status, data };
}

// ---- The address holds the view and its filters, so a reload, Back and a shared link show the same.

function parseHash() {
  const hash = location.hash.replace(/^#/, '');
  const q = hash.indexOf('?');
  const path = q < 0 ? hash : hash.slice(0, q);
  const params = new URLSearchParams(q < 0 ? '' : hash.slice(q + 1));
  return { path, params };
}

function withDefaults(params, defaults) {
  const v = {};
  for (const k of Object.keys(defaults)) v[k] = params.get(k) || defaults[k];
  return v;
}

function hashOf(path, values, defaults) {
  const p = new URLSearchParams();
  for (const k of Object.keys(defaults)) if (values[k] && values[k] !== defaults[k]) p.set(k, values[k]);
  const s = p.toString();
  return '#' + path + (s ? '?' + s : '');
}

function go(hash) {
  if (location.hash === hash) route(); else location.hash = hash;
}

function canPay() { return !!state.operator && (state.operator.role === 'payer' || state.operator.role === 'admin'); }
function isAdmin() { return !!state.operator && state.operator.role === 'admin'; }

function showSection(name) {
  const changed = state.view !== name;
  state.view = name;
  for (const s of SECTIONS) show(s, s === name);
  for (const [link, view] of [['nav-queue', 'queue'], ['nav-audit', 'audit'], ['nav-operators', 'operators'],
    ['nav-config', 'config'], ['session-label', 'account']]) {
    if (view === name || (name === 'detail' && view === 'queue')) $(link).setAttribute('aria-current', 'page');
    else $(link).removeAttribute('aria-current');
  }
  return changed;
}

// A keyboard or screen-reader user lands on what the new view is about.
function focusTitle(id) {
  const h = $(id);
  if (!h.hasAttribute('tabindex')) h.setAttribute('tabindex', '-1');
  h.focus();
}

function route(fromSignIn) {
  if (!state.csrf) return;
  if (state.enrol || state.reEnrol) { startEnrol(); return; }
  const { path, params } = parseHash();
  // The skip link's own target, not a view.
  if (path === 'main') return;
  const m = /^request\/(\d{1,18})$/.exec(path);
  let title;
  if (m) { showRequest(m[1]); title = 'detail-title'; } else if (path === 'audit') {
    showAudit(params); title = 'audit-title';
  } else if (path === 'operators' && isAdmin()) {
    showOperators(); title = 'operators-title';
  } else if (path === 'config' && isAdmin()) {
    showConfig(); title = 'config-title';
  } else if (path === 'account') {
    showAccount(); title = 'account-title';
  } else if (/^request\//.test(path)) {
    showRequest(null, path.slice(8)); title = 'detail-title';
  } else { showQueue(params); title = 'queue-title'; }
  if (fromSignIn) $('main').focus();
  else if (state.focusNext) focusTitle(title);
  state.focusNext = false;
}

// ---- Signing in and out

function signedIn(session) {
  state.csrf = session.csrf;
  state.reEnrol = false;
  state.operator = session.operator || { name: session.session, role: 'admin' };
  state.enrol = !!session.enrol;
  const role = state.operator.role;
  $('session-label').textContent = state.operator.name + ' (' + role + ')';
  $('session-label').title = session.session || '';
  show('who', true);
  show('nav', !state.enrol);
  show('nav-operators', isAdmin());
  show('nav-config', isAdmin());
  const note = $('undecoded');
  note.textContent = session.decoding ? '' : 'Reports are not decoded: ' + session.why_undecoded + '.';
  note.hidden = !!session.decoding || state.enrol;
  say('page-message', '');
  route(true);
}

function signedOut(message, ended) {
  state.csrf = '';
  state.operator = null;
  state.current = null;
  state.view = '';
  ++state.shown;
  if (!ended) clearDrafts();
  show('who', false);
  show('nav', false);
  show('undecoded', false);
  say('page-message', '');
  showSection('signin');
  say('signin-message', message || '');
  $('signin-password').value = '';
  $('signin-code').value = '';
  ($('signin-name').value ? $('signin-password') : $('signin-name')).focus();
}

async function signIn(body, button) {
  $(button).disabled = true;
  const r = await api('POST', 'signin', body);
  $(button).disabled = false;
  $('signin-password').value = '';
  $('signin-code').value = '';
  $('token').value = '';
  if (r.status === 200) { signedIn(r.data); return; }
  if (r.status === 401 && r.data.need_code) {
    say('signin-message', 'Enter the code from your authenticator app, with your password again.');
    $('signin-password').focus();
    return;
  }
  say('signin-message', r.status === 401 || r.status === 429 ? r.data.error + '.' : failure('The sign-in failed', r));
  $('signin-password').focus();
}

async function startEnrol() {
  showSection('enrol');
  say('enrol-message', '');
  $('enrol-qr').removeAttribute('src');
  $('enrol-secret').textContent = '';
  const view = ++state.shown;
  const r = await api('POST', 'me/totp/start', {});
  if (view !== state.shown) return;
  if (r.status !== 200) { say('enrol-message', failure('The second factor cannot be set up now', r)); return; }
  // A new address each time: the browser must not show the code of an earlier, replaced secret.
  $('enrol-qr').src = r.data.qr + (r.data.qr.indexOf('?') < 0 ? '?' : '&') + 'n=' + Date.now();
  $('enrol-secret').textContent = r.data.secret;
  focusTitle('enrol-title');
}

// ---- The queue

function queueValues(params) { return withDefaults(params, QUEUE_DEFAULTS); }

function queueQuery(v, withPage) {
  const p = new URLSearchParams();
  for (const k of ['status', 'q', 'from', 'to', 'min', 'max', 'sort', 'order']) if (v[k]) p.set(k, v[k]);
  if (v.signs) p.set('signs', v.signs);
  if (v.covered) p.set('covered', v.covered);
  if (withPage) { p.set('size', v.size); p.set('page', v.page); }
  return p.toString();
}

function fillQueueForm(v) {
  $('q').value = v.q;
  $('filter').value = v.status;
  $('from').value = v.from;
  $('to').value = v.to;
  $('min').value = v.min;
  $('max').value = v.max;
  $('has-signs').checked = v.signs === 'yes';
  $('uncovered').checked = v.covered === 'no';
  $('sort').value = v.sort;
  $('order').value = v.order;
  $('page-size').value = v.size;
  for (const th of document.querySelectorAll('#queue-table th[data-sort]')) {
    if (th.dataset.sort === v.sort) th.setAttribute('aria-sort', v.order === 'asc' ? 'ascending' : 'descending');
    else th.removeAttribute('aria-sort');
  }
}

function queueFormValues() {
  return {
    q: $('q').value.trim(), status: $('filter').value, from: $('from').value, to: $('to').value,
    min: $('min').value, max: $('max').value, signs: $('has-signs').checked ? 'yes' : '',
    covered: $('uncovered').checked ? 'no' : '', sort: $('sort').value, order: $('order').value,
    size: $('page-size').value, page: '1',
  };
}

function applyQueueForm() { go(hashOf('queue', queueFormValues(), QUEUE_DEFAULTS)); }

function covered(value) {
  if (value === null || value === undefined) return el('span', '?');
  return value ? el('span', 'yes', 'yes') : el('span', 'NO', 'no');
}

function statusCell(status) { return el('span', status, 'status status-' + status); }

function money(row) {
  if (row.asked_display) return row.asked_display;
  if (row.asked === null || row.asked === undefined) return '?';
  return row.asked_text + ' ' + currencyText(row.currency_code || row.currency);
}

function cell(label, content, className) {
  const td = el('td', typeof content === 'string' || typeof content === 'number' ? content : null, className);
  if (content instanceof Node) td.append(content);
  td.dataset.label = label;
  return td;
}

async function showQueue(params) {
  showSection('queue');
  // "Back" and the menu return to this list as it was filtered.
  state.lastQueue = location.hash.startsWith('#queue') ? location.hash : '#queue';
  $('back').href = state.lastQueue;
  $('nav-queue').href = state.lastQueue;
  const v = queueValues(params);
  fillQueueForm(v);
  $('export').href = '/console/api/export.csv' + (queueQuery(v, false) ? '?' + queueQuery(v, false) : '');
  // Rows of another filter are never left under this one, even when the new ones cannot be had.
  $('queue-body').replaceChildren();
  show('queue-empty', false);
  say('queue-message', '');
  $('queue-count').textContent = 'Loading…';
  $('page-label').textContent = '';
  $('previous').disabled = true;
  $('next').disabled = true;
  const view = ++state.shown;
  const r = await api('GET', 'requests?' + queueQuery(v, true));
  if (view !== state.shown) return;
  if (r.status !== 200) {
    $('queue-count').textContent = '';
    say('queue-message', failure('The requests cannot be shown', r));
    return;
  }
  const d = r.data;
  state.pages = d.pages;
  const body = $('queue-body');
  for (const row of d.requests) {
    const tr = el('tr');
    tr.dataset.id = row.id;
    const link = el('a', null, 'row-link');
    link.href = '#request/' + row.id;
    link.append(el('span', 'Request ', 'visually-hidden'), String(row.id));
    const signs = cell('Signs', row.signs ? String(row.signs) : 'none', 'number');
    if (row.signs) signs.classList.add('no');
    tr.append(cell('No.', link, 'number'), cell('Received (UTC)', row.received),
      cell('E-mail', row.email, 'wrap'), cell('Payment system', row.payment_system, 'wrap'),
      cell('Asked', money(row), 'number'), cell('Adverts cover it', covered(row.covered)), signs,
      cell('Status', statusCell(row.status)));
    // The whole row opens the request for a mouse; the link is what the keyboard reaches.
    tr.addEventListener('click', (event) => {
      if (event.target.closest('a')) return;
      state.focusNext = true;
      location.hash = '#request/' + row.id;
    });
    body.append(tr);
  }
  show('queue-empty', d.requests.length === 0);
  $('queue-count').textContent = d.total === 0 ? 'No requests match.' :
    plural(d.total, 'request matches', 'requests match') + '.';
  $('page-label').textContent = 'Page ' + d.page + ' of ' + d.pages;
  $('previous').disabled = d.page <= 1;
  $('next').disabled = d.page >= d.pages;
}

function turnQueuePage(step) {
  const v = queueValues(parseHash().params);
  const page = Number(v.page) + step;
  if (page < 1 || page > state.pages) return;
  v.page = String(page);
  go(hashOf('queue', v, QUEUE_DEFAULTS));
}

function sortBy(column) {
  const v = queueValues(parseHash().params);
  if (v.sort === column) v.order = v.order === 'asc' ? 'desc' : 'asc';
  else { v.sort = column; v.order = ASCENDING_FIRST.has(column) ? 'asc' : 'desc'; }
  v.page = '1';
  go(hashOf('queue', v, QUEUE_DEFAULTS));
}

// ---- A request

// What is typed for a request is kept in this tab until it is sent or emptied, so a failed call, a
// conflict or an ended session loses none of it.
function draftKey(id, what) { return 'gorlanth.draft.' + id + '.' + what; }

function loadDraft(id, what) {
  try { return sessionStorage.getItem(draftKey(id, what)) || ''; } catch (e) { return ''; }
}

function saveDraft(id, what, text) {
  try {
    if (text) sessionStorage.setItem(draftKey(id, what), text); else sessionStorage.removeItem(draftKey(id, what));
  } catch (e) { /* a full or refused store keeps the text in the field only */ }
}

function clearDrafts() {
  try {
    for (let i = sessionStorage.length; i-- > 0;) {
      const k = sessionStorage.key(i);
      if (k && k.startsWith('gorlanth.draft.')) sessionStorage.removeItem(k);
    }
  } catch (e) { /* nothing kept */ }
}

const DECISION_CONTROLS = ['approve', 'approve-anyway', 'refuse', 'refuse-reason', 'paid', 'paid-reference',
  'show-account'];

// Nothing of an earlier request stays on screen or in reach while another is loaded or cannot be.
function clearDetail() {
  state.current = null;
  for (const id of DECISION_CONTROLS) $(id).disabled = true;
  show('approve-confirm', false);
  show('detail-body', false);
  for (const id of ['d-status', 'd-received', 'd-client', 'd-owner', 'd-email', 'd-system', 'd-account', 'd-check',
    'd-language', 'signs', 'report-body', 'history-body', 'report-enciphered', 'report-note'])
    $(id).replaceChildren();
  $('refuse-reason').value = '';
  $('paid-reference').value = '';
  say('action-message', '');
  say('detail-message', '');
}

function checkText(d) {
  if (d.check.summary) return d.check.summary;
  return 'Asked ' + d.check.asked + ' ' + currencyText(d.check.currency) + ' for ' +
    plural(d.check.units, 'unit', 'units') + '; the report\'s advert revenue since the last payout is ' +
    d.check.revenue_since_payout + ' (lifetime ' + d.check.revenue_lifetime + ')';
}

function fillDetail(d) {
  $('detail-title').textContent = 'Request ' + d.id;
  $('d-status').replaceChildren(statusCell(d.status));
  if (d.status === 'refused') $('d-status').append(el('span', ' — ' + d.reason));
  if (d.status === 'paid') $('d-status').append(el('span', ' — reference ' + d.reference));
  if (d.changed_by) $('d-status').append(el('span', ' (by ' + d.changed_by + ' at ' + d.changed_at + ')'));
  $('d-received').textContent = d.received;
  $('d-client').textContent = d.client;
  $('d-owner').textContent = d.owner === null || d.owner === undefined ? 'no sign-in came with it' : d.owner;
  $('d-email').textContent = d.email;
  $('d-system').textContent = d.payment_system;
  $('d-account').textContent = d.account_masked;

  const check = $('d-check');
  if (d.check && d.check.asked !== undefined) {
    check.append(el('span', checkText(d).replace(/\.$/, '') + ': '), covered(d.check.covered),
      el('span', d.check.covered ? ' — the report says the adverts pay for it.' : ' — the adverts do not pay for it.'));
  } else if (!d.report.decoded) {
    check.textContent = 'The report is not decoded, so the amounts are not known: weigh it by hand.';
  } else {
    check.textContent = 'The amounts cannot be read from the report: weigh it by hand.';
  }

  const signs = $('signs');
  for (const s of d.signs) {
    const li = el('li', s.text);
    li.dataset.kind = s.kind;
    for (const other of s.requests) {
      const a = el('a', 'open request ' + other);
      a.href = '#request/' + other;
      li.append(' ', a);
    }
    signs.append(li);
  }
  if (d.signs.length === 0) signs.append(el('li', 'None.', 'none'));

  $('d-language').textContent = d.language ? '(the player reads ' + d.language + ')' :
    '(the player\'s language is not known)';
  $('d-language').className = 'language';

  const report = $('report-body');
  if (d.report.decoded) {
    for (const row of d.report.rows) {
      const tr = el('tr');
      tr.append(el('td', row.line, 'number'), el('td', row.label), el('td', row.text));
      report.append(tr);
    }
  }
  show('report-table', d.report.decoded);
  $('report-note').textContent = d.report.decoded ? '' : 'Not decoded: ' + d.report.why + '.';
  show('report-note', !d.report.decoded);
  $('report-enciphered').textContent = d.report.decoded ? '' : d.report.enciphered || '';
  show('report-enciphered', !d.report.decoded && !!d.report.enciphered);

  const history = $('history-body');
  for (const h of d.history) {
    const tr = el('tr');
    tr.append(cell('When (UTC)', h.at), cell('Who', h.by || h.session), cell('From', h.from), cell('To', h.to),
      cell('Reason or reference', h.note, 'wrap'));
    history.append(tr);
  }
  show('history-empty', d.history.length === 0);
  show('history-table', d.history.length > 0);

  const pay = canPay();
  const final = d.status === 'refused' || d.status === 'paid';
  $('approve').disabled = !pay || d.status !== 'received';
  $('approve-anyway').disabled = $('approve').disabled;
  $('refuse').disabled = !pay || final;
  $('refuse-reason').disabled = !pay || final;
  $('paid').disabled = !pay || d.status !== 'approved';
  $('paid-reference').disabled = !pay || d.status !== 'approved';
  $('show-account').disabled = !pay;
  show('show-account', pay);
  $('refuse-reason').value = loadDraft(d.id, 'refuse');
  $('paid-reference').value = loadDraft(d.id, 'paid');
  if (!pay) say('action-message', 'Your role (' + state.operator.role + ') may read requests but not decide them.');
  show('detail-body', true);
}

async function showRequest(id, badId) {
  showSection('detail');
  clearDetail();
  const view = ++state.shown;
  if (id === null) {
    $('detail-title').textContent = 'No such request';
    say('detail-message', 'There is no request "' + String(badId).slice(0, 40) + '": a request number is a whole number.');
    return;
  }
  $('detail-title').textContent = 'Request ' + id;
  say('detail-message', 'Loading…');
  const r = await api('GET', 'requests/' + id);
  if (view !== state.shown) return;
  if (r.status !== 200) {
    $('detail-title').textContent = r.status === 404 ? 'No request ' + id : 'Request ' + id + ' cannot be shown';
    say('detail-message', failure(r.status === 404 ? 'Request ' + id + ' cannot be shown' :
      'Request ' + id + ' cannot be loaded, so nothing can be decided on it', r));
    return;
  }
  say('detail-message', '');
  state.current = r.data;
  fillDetail(r.data);
}

function whenText(at) {
  const m = /^(\d{4}-\d{2}-\d{2})T(\d{2}:\d{2})/.exec(at || '');
  if (!m) return at || '';
  return m[1] === new Date().toISOString().slice(0, 10) ? m[2] : m[1] + ' ' + m[2];
}

function conflictText(r) {
  const c = r.data.current;
  if (!c || !c.status) return r.data.error || 'changed since you opened it';
  let text = 'changed since you opened it: now ' + c.status;
  if (c.by) text += ' by ' + c.by;
  if (c.at) text += ' at ' + whenText(c.at);
  return text;
}

const DOING = { approved: 'The approval', refused: 'The refusal', paid: 'The payment' };

async function setStatus(status, note, confirm) {
  const shown = state.current;
  if (!shown) return;
  const id = shown.id;
  for (const b of DECISION_CONTROLS) $(b).disabled = true;
  show('approve-confirm', false);
  say('action-message', 'Sending…');
  const body = { status, note, expected: shown.status };
  if (confirm) body.confirm = true;
  const r = await api('POST', 'requests/' + id + '/status', body);
  if (r.status === 401) return;
  if (r.status === 200) {
    saveDraft(id, status === 'refused' ? 'refuse' : 'paid', '');
    await reloadShown(id, r.data.message, true);
  } else if (r.status === 428 && r.data.needs_confirm) {
    await reloadShown(id, '', false);
    askToConfirm(r.data.error);
  } else if (r.status === 409) {
    await reloadShown(id, conflictText(r) + '. Nothing was changed; look at it again before deciding.', false);
  } else {
    await reloadShown(id, failure(DOING[status] + ' was not made', r) +
      (note ? ' What you typed is kept for this request.' : ''), false);
  }
}

// The request as it is now, with the outcome of the last action said and focused; when it cannot be
// loaded, nothing stays on screen to decide on.
async function reloadShown(id, message, ok) {
  const view = state.shown;
  await showRequest(id);
  if (state.shown !== view + 1) return;
  if (!state.current) {
    say('detail-message', message + ' ' + $('detail-message').textContent);
    $('detail-message').setAttribute('tabindex', '-1');
    $('detail-message').focus();
    return;
  }
  say('action-message', message, ok);
  $('action-message').focus();
}

function askToConfirm(text) {
  const d = state.current;
  if (!d) return;
  $('approve-confirm-text').textContent = text ? text.charAt(0).toUpperCase() + text.slice(1) + '.' :
    'Request ' + d.id + ' has ' + plural(d.signs.length, 'warning sign', 'warning signs') +
    ' (listed above). Approve it anyway?';
  show('approve-confirm', true);
  $('approve-anyway').disabled = false;
  $('approve-anyway').focus();
}

// ---- The audit log

function auditDetail(entry) {
  const d = entry.detail;
  const box = el('div');
  if (entry.target !== undefined && entry.target !== null && entry.target !== '') {
    // A bare number is a request's or a configuration version's.
    let target = String(entry.target);
    if (/^\d+$/.test(target)) target = (/^config/.test(entry.action) ? 'version ' : 'request ') + target;
    box.append(el('div', target));
  }
  if (!d || typeof d !== 'object') {
    if (d !== undefined && d !== null && d !== '') box.append(el('div', String(d)));
    return box;
  }
  const long = [];
  for (const [k, v] of Object.entries(d)) {
    const text = typeof v === 'string' ? v : JSON.stringify(v);
    if (text.length > 120) long.push([k, text]); else box.append(el('div', k + ': ' + text));
  }
  for (const [k, text] of long) {
    const details = el('details');
    details.append(el('summary', k + ' (' + plural(text.length, 'character', 'characters') + ')'), el('pre', text));
    box.append(details);
  }
  return box;
}

async function showAudit(params) {
  showSection('audit');
  const v = withDefaults(params, AUDIT_DEFAULTS);
  $('audit-operator').value = v.who;
  $('audit-action').value = v.action;
  $('audit-request').value = v.request;
  $('audit-from').value = v.from;
  $('audit-to').value = v.to;
  $('audit-body').replaceChildren();
  show('audit-empty', false);
  say('audit-message', '');
  $('audit-count').textContent = 'Loading…';
  $('audit-page-label').textContent = '';
  $('audit-previous').disabled = true;
  $('audit-next').disabled = true;
  const p = new URLSearchParams();
  for (const k of Object.keys(AUDIT_DEFAULTS)) if (v[k]) p.set(k, v[k]);
  p.set('size', '50');
  const view = ++state.shown;
  const r = await api('GET', 'audit?' + p.toString());
  if (view !== state.shown) return;
  if (r.status !== 200) {
    $('audit-count').textContent = '';
    say('audit-message', failure('The audit log cannot be shown', r));
    return;
  }
  for (const e of r.data.entries) {
    const tr = el('tr');
    tr.append(cell('When (UTC)', e.at), cell('Who', e.who, 'wrap'), cell('From', e.from),
      cell('Action', e.action), cell('What', auditDetail(e), 'wrap'));
    $('audit-body').append(tr);
  }
  state.auditPages = r.data.pages;
  show('audit-empty', r.data.entries.length === 0);
  $('audit-count').textContent = plural(r.data.total, 'entry', 'entries') + ', newest first';
  $('audit-page-label').textContent = 'Page ' + r.data.page + ' of ' + r.data.pages;
  $('audit-previous').disabled = r.data.page <= 1;
  $('audit-next').disabled = r.data.page >= r.data.pages;
}

function auditFormValues() {
  return { who: $('audit-operator').value.trim(), action: $('audit-action').value,
    request: $('audit-request').value.trim(), from: $('audit-from').value, to: $('audit-to').value, page: '1' };
}

function turnAuditPage(step) {
  const v = withDefaults(parseHash().params, AUDIT_DEFAULTS);
  const page = Number(v.page) + step;
  if (page < 1 || page > state.auditPages) return;
  v.page = String(page);
  go(hashOf('audit', v, AUDIT_DEFAULTS));
}

// ---- Operators

function operatorMessage(text, ok) {
  const m = $('operators-message');
  m.textContent = text;
  m.classList.toggle('ok', !!ok);
  m.hidden = !text;
  if (text) m.focus();
}

async function showOperators(message, ok) {
  showSection('operators');
  $('operators-body').replaceChildren();
  const view = ++state.shown;
  const r = await api('GET', 'operators');
  if (view !== state.shown) return;
  if (r.status !== 200) { operatorMessage(failure('The operators cannot be shown', r)); return; }
  for (const o of r.data.operators) {
    const tr = el('tr');
    tr.dataset.name = o.name;
    const self = state.operator && o.name === state.operator.name;
    const role = el('select');
    role.setAttribute('aria-label', 'Role of ' + o.name);
    for (const name of ['viewer', 'payer', 'admin']) {
      const option = el('option', name);
      option.value = name;
      role.append(option);
    }
    role.value = o.role;
    role.disabled = self;
    const roleCell = cell('Role', role);
    const actions = el('div');
    const save = el('button', 'Change the role');
    save.type = 'button';
    save.disabled = self;
    save.setAttribute('aria-label', 'Change the role of ' + o.name);
    save.addEventListener('click', () => changeOperator(o.name, { role: role.value },
      o.name + ' is now ' + role.value + '.'));
    const toggle = el('button', o.disabled ? 'Enable' : 'Disable');
    toggle.type = 'button';
    toggle.disabled = self;
    toggle.setAttribute('aria-label', (o.disabled ? 'Enable ' : 'Disable ') + o.name);
    toggle.addEventListener('click', () => changeOperator(o.name, { disabled: !o.disabled },
      o.name + (o.disabled ? ' may sign in again.' : ' is disabled; their sessions have ended.')));
    const reset = el('button', 'Reset…');
    reset.type = 'button';
    reset.setAttribute('aria-label', 'Reset the password of ' + o.name);
    reset.addEventListener('click', () => openReset(o.name));
    actions.append(save, toggle, reset);
    tr.append(cell('Name', o.name, 'wrap'), roleCell, cell('State', o.disabled ? 'disabled' : 'active'),
      cell('Second factor', o.totp ? 'set up' : 'not set up'), cell('Actions', actions));
    $('operators-body').append(tr);
  }
  if (message) operatorMessage(message, ok);
}

async function changeOperator(name, change, done) {
  const r = await api('POST', 'operators/' + encodeURIComponent(name), change);
  if (r.status === 200) await showOperators(done, true);
  else operatorMessage(failure('The change to ' + name + ' was not made', r));
}

function openReset(name) {
  state.resetName = name;
  $('reset-title').textContent = 'Reset ' + name;
  $('reset-password').value = '';
  $('reset-totp').checked = false;
  show('reset-form', true);
  $('reset-password').focus();
}

// ---- The operator's own account

function accountMessage(text, ok) {
  const m = $('account-message');
  m.textContent = text;
  m.classList.toggle('ok', !!ok);
  m.hidden = !text;
  if (text) m.focus();
}

function showAccount() {
  showSection('account');
  accountMessage('');
  const token = state.operator && state.operator.name === 'operator token';
  // The operator token has no password or second factor of its own.
  $('password-send').disabled = token;
  $('re-enrol').disabled = token;
  if (token) accountMessage('Signed in with the operator token: add operators, then sign in with a name.');
  const has = !!(state.operator && state.operator.totp);
  $('re-enrol').textContent = has ? 'Set it up again' : 'Set it up';
  $('re-enrol-note').textContent = has ?
    'A new phone, or a code you think someone saw: set the second factor up again. The old one works until the new one is turned on.' :
    'Your role does not need one, but a one-time code at each sign-in keeps a guessed password from being enough.';
}

// ---- The configuration

function configMessage(text, ok) {
  const m = $('config-message');
  m.textContent = text;
  m.classList.toggle('ok', !!ok);
  m.hidden = !text;
  if (text) m.focus();
}

function refusedText(what, r) {
  if (r.status === 400 && r.data.field) {
    const named = String(r.data.error).includes(r.data.field) ? '' : ' (field ' + r.data.field + ')';
    return what + ': ' + r.data.error + named + '. Correct it and check again.';
  }
  return failure(what, r);
}

async function showConfig(message, ok) {
  showSection('config');
  configMessage('');
  $('config-save').disabled = true;
  show('config-diff-box', false);
  $('versions-body').replaceChildren();
  const view = ++state.shown;
  const [c, versions] = await Promise.all([api('GET', 'config'), api('GET', 'config/versions')]);
  if (view !== state.shown) return;
  if (c.status !== 200) {
    state.configText = null;
    $('config-text').value = '';
    $('config-text').disabled = true;
    configMessage(failure('The configuration cannot be shown', c));
    return;
  }
  state.configText = c.data.text;
  $('config-text').disabled = false;
  $('config-text').value = c.data.text;
  state.checkedText = null;
  if (versions.status === 200) {
    for (const v of versions.data.versions) {
      const tr = el('tr');
      tr.dataset.version = v.version;
      const actions = el('div');
      if (v.version === c.data.version) actions.append(el('span', 'served now'));
      else {
        const back = el('button', 'Roll back to this');
        back.type = 'button';
        back.setAttribute('aria-label', 'Roll back to version ' + v.version);
        back.addEventListener('click', () => rollBack(v.version));
        actions.append(back);
      }
      tr.append(cell('Version', String(v.version)), cell('When (UTC)', v.saved_at), cell('Who', v.saved_by || '', 'wrap'),
        cell('Actions', actions));
      $('versions-body').append(tr);
    }
  }
  const none = versions.status === 200 && versions.data.versions.length === 0;
  show('versions-empty', none);
  show('versions-table', !none);
  if (message) configMessage(message, ok);
  else if (versions.status !== 200) configMessage(failure('The earlier versions cannot be shown', versions));
}

// Lines of a and b, each marked kept, removed or added (a longest common subsequence).
function lineDiff(a, b) {
  if (a.length * b.length > MAX_DIFF_LINES * MAX_DIFF_LINES) return a.map((t) => ['-', t]).concat(b.map((t) => ['+', t]));
  const n = a.length;
  const m = b.length;
  const len = Array.from({ length: n + 1 }, () => new Uint32Array(m + 1));
  for (let i = n - 1; i >= 0; --i)
    for (let j = m - 1; j >= 0; --j) len[i][j] = a[i] === b[j] ? len[i + 1][j + 1] + 1 : Math.max(len[i + 1][j], len[i][j + 1]);
  const out = [];
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (a[i] === b[j]) { out.push([' ', a[i]]); ++i; ++j; } else if (len[i + 1][j] >= len[i][j + 1]) out.push(['-', a[i++]]);
    else out.push(['+', b[j++]]);
  }
  while (i < n) out.push(['-', a[i++]]);
  while (j < m) out.push(['+', b[j++]]);
  return out;
}

function linesOf(value) {
  if (value === null || value === undefined) return [];
  // The game keeps its tables as texts holding JSON: shown laid out, one value a line, to be read.
  if (typeof value === 'string' && /^\s*[[{]/.test(value)) {
    try { return ['(kept as a text; laid out here)'].concat(JSON.stringify(JSON.parse(value), null, 2).split('\n')); } catch (e) { /* as it is */ }
  }
  return JSON.stringify(value, null, 2).split('\n');
}

function showDiff(diff) {
  const box = $('config-diff');
  box.replaceChildren();
  if (diff.length === 0) box.append(el('span', 'No difference: this is the configuration served now.', 'same'));
  for (const change of diff) {
    const what = change.before === null || change.before === undefined ? 'added' :
      (change.after === null || change.after === undefined ? 'removed' : 'changed');
    box.append(el('span', change.key + ' (' + what + '):', 'same'));
    for (const [mark, text] of lineDiff(linesOf(change.before), linesOf(change.after))) {
      const cls = mark === '+' ? 'added' : mark === '-' ? 'removed' : 'same';
      box.append(el('span', mark + ' ' + text, cls));
    }
  }
  show('config-diff-box', true);
}

async function checkConfig() {
  const text = $('config-text').value;
  state.checkedText = null;
  $('config-save').disabled = true;
  show('config-diff-box', false);
  const r = await api('POST', 'config/check', text, true);
  if (r.status !== 200) { configMessage(refusedText('The configuration is refused', r)); return; }
  state.checkedText = text;
  showDiff(r.data.diff || []);
  $('config-save').disabled = (r.data.diff || []).length === 0;
  configMessage((r.data.diff || []).length === 0 ? 'It checks, and nothing differs.' :
    'It checks. Read the difference below, then save it.', true);
}

async function saveConfig() {
  const text = $('config-text').value;
  if (text !== state.checkedText) { configMessage('The text changed since it was checked: check it again.'); return; }
  $('config-save').disabled = true;
  const r = await api('PUT', 'config', text, true);
  if (r.status === 200) await showConfig('Saved as version ' + r.data.version + '; the game is served it now.', true);
  else configMessage(refusedText('The configuration was not saved', r));
}

async function rollBack(version) {
  const r = await api('POST', 'config/rollback', { version });
  if (r.status === 200) {
    await showConfig('Rolled back: version ' + version + '\'s content is served again, as version ' + r.data.version + '.', true);
  } else configMessage(failure('The rollback to version ' + version + ' was not made', r));
}

// ---- Wiring

document.addEventListener('DOMContentLoaded', async () => {
  for (const kind of AUDIT_ACTIONS) {
    const o = el('option', kind);
    o.value = kind;
    $('audit-action').append(o);
  }
  $('signin-form').addEventListener('submit', (event) => {
    event.preventDefault();
    signIn({ name: $('signin-name').value.trim(), password: $('signin-password').value,
      code: $('signin-code').value.trim() }, 'signin-button');
  });
  $('token-form').addEventListener('submit', (event) => {
    event.preventDefault();
    signIn({ token: $('token').value.trim() }, 'token-button');
  });
  $('enrol-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const r = await api('POST', 'me/totp/confirm', { code: $('enrol-code').value.trim() });
    $('enrol-code').value = '';
    const again = state.reEnrol;
    if (r.status === 200) {
      signedIn(r.data);
      if (again && state.view === 'account') accountMessage('The second factor is set up: sign in with its codes from now on.', true);
    }
    else { say('enrol-message', failure('The second factor is not on yet', r)); $('enrol-code').focus(); }
  });
  $('signout').addEventListener('click', async () => {
    const r = await api('POST', 'signout', {});
    if (r.status === 200) signedOut('Signed out.');
    else if (r.status !== 401) {
      // Not said to be signed out while the session may still be open.
      say('page-message', failure('Signing out failed, so the session may still be open', r));
      $('page-message').setAttribute('tabindex', '-1');
      $('page-message').focus();
    }
  });
  document.querySelector('.skip').addEventListener('click', (event) => {
    event.preventDefault();
    $('main').focus();
  });
  for (const link of document.querySelectorAll('#nav a, #back'))
    link.addEventListener('click', () => { state.focusNext = true; });
  document.addEventListener('click', (event) => {
    const a = event.target.closest('a[href^="#request/"]');
    if (a) state.focusNext = true;
  });

  $('queue-form').addEventListener('submit', (event) => { event.preventDefault(); applyQueueForm(); });
  for (const id of ['filter', 'has-signs', 'uncovered', 'page-size', 'sort', 'order', 'from', 'to'])
    $(id).addEventListener('change', applyQueueForm);
  $('clear-filters').addEventListener('click', () => go('#queue'));
  for (const th of document.querySelectorAll('#queue-table th[data-sort]'))
    th.querySelector('button').addEventListener('click', () => sortBy(th.dataset.sort));
  $('previous').addEventListener('click', () => turnQueuePage(-1));
  $('next').addEventListener('click', () => turnQueuePage(1));

  $('show-account').addEventListener('click', async () => {
    const d = state.current;
    if (!d) return;
    const r = await api('GET', 'requests/' + d.id + '/account');
    if (state.current !== d) return;
    if (r.status === 200) {
      $('d-account').textContent = r.data.account;
      show('show-account', false);
    } else say('action-message', failure('The account number cannot be shown', r));
  });
  $('approve').addEventListener('click', () => {
    const d = state.current;
    if (!d) return;
    if (d.signs.length > 0) askToConfirm('');
    else setStatus('approved', '', false);
  });
  $('approve-anyway').addEventListener('click', () => setStatus('approved', '', true));
  $('approve-cancel').addEventListener('click', () => {
    show('approve-confirm', false);
    say('action-message', 'Not approved.');
    $('approve').focus();
  });
  $('refuse-reason').addEventListener('input', () => {
    if (state.current) saveDraft(state.current.id, 'refuse', $('refuse-reason').value);
  });
  $('paid-reference').addEventListener('input', () => {
    if (state.current) saveDraft(state.current.id, 'paid', $('paid-reference').value);
  });
  $('refuse').addEventListener('click', () => {
    const reason = $('refuse-reason').value.trim();
    if (!reason) { say('action-message', 'Give the player a reason for the refusal.'); $('refuse-reason').focus(); return; }
    setStatus('refused', reason, false);
  });
  $('paid').addEventListener('click', () => {
    const reference = $('paid-reference').value.trim();
    if (!reference) { say('action-message', 'Give the payment\'s reference.'); $('paid-reference').focus(); return; }
    setStatus('paid', reference, false);
  });

  $('audit-form').addEventListener('submit', (event) => {
    event.preventDefault();
    go(hashOf('audit', auditFormValues(), AUDIT_DEFAULTS));
  });
  $('audit-action').addEventListener('change', () => go(hashOf('audit', auditFormValues(), AUDIT_DEFAULTS)));
  $('audit-previous').addEventListener('click', () => turnAuditPage(-1));
  $('audit-next').addEventListener('click', () => turnAuditPage(1));

  $('add-operator-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const name = $('new-name').value.trim();
    const r = await api('POST', 'operators', { name, role: $('new-role').value, password: $('new-password').value });
    if (r.status === 201 || r.status === 200) {
      $('new-name').value = '';
      $('new-password').value = '';
      await showOperators(name + ' is added as ' + r.data.operator.role + '.', true);
    } else operatorMessage(failure(name ? name + ' was not added' : 'The operator was not added', r));
  });
  $('reset-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const name = state.resetName;
    const r = await api('POST', 'operators/' + encodeURIComponent(name) + '/reset',
      { password: $('reset-password').value, totp: $('reset-totp').checked });
    $('reset-password').value = '';
    if (r.status === 200) {
      show('reset-form', false);
      await showOperators(name + '\'s password is reset' + ($('reset-totp').checked ? ' and their second factor removed' : '') +
        '; their sessions have ended.', true);
    } else operatorMessage(failure(name + ' was not reset', r));
  });
  $('reset-cancel').addEventListener('click', () => { show('reset-form', false); operatorMessage(''); });

  $('password-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const r = await api('POST', 'me/password', { old: $('old-password').value, new: $('new-own-password').value });
    $('old-password').value = '';
    $('new-own-password').value = '';
    if (r.status === 200) accountMessage(r.data.message ? r.data.message.charAt(0).toUpperCase() +
      r.data.message.slice(1) + '.' : 'Your password is changed.', true);
    else accountMessage(failure('The password was not changed', r));
  });
  $('re-enrol').addEventListener('click', () => { state.reEnrol = true; startEnrol(); });
  $('session-label').addEventListener('click', () => { state.focusNext = true; });

  $('config-check').addEventListener('click', checkConfig);
  $('config-save').addEventListener('click', saveConfig);
  $('config-reset').addEventListener('click', () => {
    if (state.configText !== null) $('config-text').value = state.configText;
    state.checkedText = null;
    $('config-save').disabled = true;
    show('config-diff-box', false);
    configMessage('');
  });
  $('config-text').addEventListener('input', () => {
    if ($('config-text').value !== state.checkedText) $('config-save').disabled = true;
  });

  window.addEventListener('hashchange', () => route(false));

  const r = await api('GET', 'session');
  if (r.status === 200) signedIn(r.data);
  else if (r.status === 401) signedOut('');
  else { signedOut(''); say('signin-message', failure('The console cannot tell whether you are signed in', r)); }
});
