// The operator's console. Everything a request holds comes from a public form, so it reaches the page
// through textContent only: nothing from the server is ever parsed as HTML.
'use strict';

// `shown` numbers the views asked for: an answer to an older one that arrives late is dropped.
const state = { csrf: '', status: 'all', page: 1, pages: 1, current: null, shown: 0 };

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
}

async function api(method, path, body) {
  const options = { method, headers: {}, credentials: 'same-origin' };
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  if (method === 'POST' && state.csrf) options.headers['X-CSRF-Token'] = state.csrf;
  let response;
  try {
    response = await fetch('/console/api/' + path, options);
  } catch (e) {
    return { status: 0, data: { error: 'the server cannot be reached' } };
  }
  let data = null;
  try { data = await response.json(); } catch (e) { data = null; }
  if (response.status === 401 && path !== 'signin') signedOut('The session has ended: sign in again.');
  return { status: response.status, data: data || {} };
}

function signedIn(session) {
  state.csrf = session.csrf;
  $('session-label').textContent = session.session;
  show('who', true);
  show('signin', false);
  const note = $('undecoded');
  note.textContent = session.decoding ? '' : 'Reports are not decoded: ' + session.why_undecoded + '.';
  note.hidden = !!session.decoding;
  route();
}

function signedOut(message) {
  state.csrf = '';
  show('who', false);
  show('queue', false);
  show('detail', false);
  show('undecoded', false);
  show('signin', true);
  say('signin-message', message || '');
  $('token').focus();
}

function money(row) {
  if (row.asked === null || row.asked === undefined) return '?';
  return row.asked_text + ' ' + row.currency;
}

function covered(value) {
  if (value === null || value === undefined) return el('span', '?');
  return value ? el('span', 'yes', 'yes') : el('span', 'NO', 'no');
}

function statusCell(status) {
  return el('span', status, 'status status-' + status);
}

async function showQueue() {
  show('detail', false);
  show('queue', true);
  $('filter').value = state.status;
  $('export').href = '/console/api/export.csv?status=' + encodeURIComponent(state.status);
  const view = ++state.shown;
  const r = await api('GET', 'requests?status=' + encodeURIComponent(state.status) + '&page=' + state.page);
  if (r.status !== 200 || view !== state.shown) return;
  state.pages = r.data.pages;
  const body = $('queue-body');
  body.replaceChildren();
  for (const row of r.data.requests) {
    const tr = el('tr');
    tr.dataset.id = row.id;
    tr.append(el('td', row.id, 'number'), el('td', row.received), el('td', row.email, 'wrap'),
      el('td', row.payment_system, 'wrap'), el('td', money(row), 'number'));
    const cover = el('td');
    cover.append(covered(row.covered));
    const signs = el('td', row.signs ? String(row.signs) : '', 'number');
    if (row.signs) signs.classList.add('no');
    const status = el('td');
    status.append(statusCell(row.status));
    tr.append(cover, signs, status);
    tr.addEventListener('click', () => { location.hash = '#request/' + row.id; });
    body.append(tr);
  }
  show('queue-empty', r.data.requests.length === 0);
  $('page-label').textContent = 'page ' + r.data.page + ' of ' + r.data.pages + ' (' + r.data.total + ')';
  $('previous').disabled = r.data.page <= 1;
  $('next').disabled = r.data.page >= r.data.pages;
}

async function showRequest(id) {
  show('queue', false);
  show('detail', true);
  say('action-message', '');
  const view = ++state.shown;
  const r = await api('GET', 'requests/' + id);
  if (view !== state.shown) return;
  if (r.status !== 200) {
    $('detail-title').textContent = r.data.error || 'This request cannot be shown.';
    return;
  }
  const d = r.data;
  state.current = d;
  $('detail-title').textContent = 'Request ' + d.id;
  $('d-status').replaceChildren(statusCell(d.status));
  if (d.status === 'refused') $('d-status').append(el('span', ' — ' + d.reason));
  if (d.status === 'paid') $('d-status').append(el('span', ' — reference ' + d.reference));
  $('d-received').textContent = d.received;
  $('d-client').textContent = d.client;
  $('d-owner').textContent = d.owner === null ? 'no sign-in came with it' : d.owner;
  $('d-email').textContent = d.email;
  $('d-system').textContent = d.payment_system;
  $('d-account').textContent = d.account_masked;
  $('show-account').hidden = false;

  const check = $('d-check');
  check.replaceChildren();
  if (d.check.asked !== undefined) {
    check.append(el('span', 'Asked ' + d.check.asked + ' ' + d.check.currency + ' for ' + d.check.units +
      ' units; the report\'s advert revenue since the last payout is ' + d.check.revenue_since_payout +
      ' (lifetime ' + d.check.revenue_lifetime + '): '), covered(d.check.covered),
      el('span', d.check.covered ? ' — the report says the adverts pay for it.' : ' — the adverts do not pay for it.'));
  } else if (!d.report.decoded) {
    check.textContent = 'The report is not decoded, so the amounts are not known: weigh it by hand.';
  } else {
    check.textContent = 'The amounts cannot be read from the report: weigh it by hand.';
  }

  const signs = $('signs');
  signs.replaceChildren();
  for (const s of d.signs) {
    const li = el('li', s.text);
    li.dataset.kind = s.kind;
    for (const other of s.requests) {
      const a = el('a', 'open ' + other, 'link');
      a.href = '#request/' + other;
      li.append(' ', a);
    }
    signs.append(li);
  }
  if (d.signs.length === 0) signs.append(el('li', 'None.', 'none'));

  const final = d.status === 'refused' || d.status === 'paid';
  $('approve').disabled = d.status !== 'received';
  $('refuse').disabled = final;
  $('refuse-reason').disabled = final;
  $('paid').disabled = d.status !== 'approved';
  $('paid-reference').disabled = d.status !== 'approved';

  const report = $('report-body');
  report.replaceChildren();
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
  history.replaceChildren();
  for (const h of d.history) {
    const tr = el('tr');
    tr.append(el('td', h.at), el('td', h.session), el('td', h.from), el('td', h.to), el('td', h.note));
    history.append(tr);
  }
  show('history-empty', d.history.length === 0);
}

async function setStatus(status, note) {
  const id = state.current.id;
  // The status shown is part of the decision: the server acts only while it still holds.
  const r = await api('POST', 'requests/' + id + '/status',
    { status, note, expected: state.current.status, confirm: true });
  if (r.status === 200) {
    await showRequest(id);
    say('action-message', r.data.message, true);
  } else {
    say('action-message', r.data.error || 'The change was not made.');
  }
}

function route() {
  if (!state.csrf) return;
  const m = /^#request\/(\d+)$/.exec(location.hash);
  if (m) showRequest(m[1]); else showQueue();
}

document.addEventListener('DOMContentLoaded', async () => {
  $('signin-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const token = $('token').value.trim();
    $('signin-button').disabled = true;
    const r = await api('POST', 'signin', { token });
    $('signin-button').disabled = false;
    $('token').value = '';
    if (r.status === 200) signedIn(r.data);
    else say('signin-message', r.data.error || 'The sign-in failed.');
  });
  $('signout').addEventListener('click', async () => {
    await api('POST', 'signout', {});
    signedOut('Signed out.');
  });
  $('filter').addEventListener('change', () => {
    state.status = $('filter').value;
    state.page = 1;
    showQueue();
  });
  $('previous').addEventListener('click', () => { if (state.page > 1) { state.page--; showQueue(); } });
  $('next').addEventListener('click', () => { if (state.page < state.pages) { state.page++; showQueue(); } });
  $('back').addEventListener('click', () => { location.hash = '#queue'; });
  $('show-account').addEventListener('click', async () => {
    const r = await api('GET', 'requests/' + state.current.id + '/account');
    if (r.status === 200) {
      $('d-account').textContent = r.data.account;
      $('show-account').hidden = true;
    }
  });
  $('approve').addEventListener('click', () => setStatus('approved', ''));
  $('refuse').addEventListener('click', () => {
    const reason = $('refuse-reason').value.trim();
    if (!reason) { say('action-message', 'Give the player a reason for the refusal.'); return; }
    setStatus('refused', reason).then(() => { $('refuse-reason').value = ''; });
  });
  $('paid').addEventListener('click', () => {
    const reference = $('paid-reference').value.trim();
    if (!reference) { say('action-message', 'Give the payment\'s reference.'); return; }
    setStatus('paid', reference).then(() => { $('paid-reference').value = ''; });
  });
  window.addEventListener('hashchange', route);

  const r = await api('GET', 'session');
  if (r.status === 200) signedIn(r.data); else signedOut('');
});
