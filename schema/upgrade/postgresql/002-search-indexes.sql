-- Trigram indexes for the card and item pickers' substring searches (pg_trgm, a trusted
-- extension shipped with the server: the database's owner may create it).
create extension if not exists pg_trgm;
create index if not exists ix_t_fkb_tjkh_trgm on t_fkb using gin (tjkh gin_trgm_ops);
create index if not exists ix_t_fkb_kbh_trgm on t_fkb using gin (kbh gin_trgm_ops);
create index if not exists ix_t_fkb_xm_trgm on t_fkb using gin (xm gin_trgm_ops);
create index if not exists ix_t_fkb_lxdh_trgm on t_fkb using gin (lxdh gin_trgm_ops);
create index if not exists ix_t_jcxmb_tjmc_trgm on t_jcxmb using gin (tjmc gin_trgm_ops);
create index if not exists ix_t_jcxmb_pyzjh_trgm on t_jcxmb using gin (pyzjh gin_trgm_ops);
create table if not exists schema_version (version integer not null);
delete from schema_version;
insert into schema_version (version) values (2);
